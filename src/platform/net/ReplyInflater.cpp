#include "platform/net/ReplyInflater.h"

#include <QString>
#include <zlib.h>

namespace platform {

struct ReplyInflater::Stream {
    z_stream z{};
    bool open = false;
    QByteArray head;  // what came before the first inflated byte (a raw deflate retry reads it again)
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

std::unique_ptr<ReplyInflater> ReplyInflater::forEncoding(const QByteArray &contentEncoding)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip")
        return std::unique_ptr<ReplyInflater>(new ReplyInflater(false));
    if (encoding == "deflate")
        return std::unique_ptr<ReplyInflater>(new ReplyInflater(true));
    if (encoding.isEmpty() || encoding == "identity")
        return nullptr;
    // One never asked for (or several): such a body is not taken at all.
    std::unique_ptr<ReplyInflater> refused(new ReplyInflater(false));
    refused->error_ = QStringLiteral("the encoding \"%1\" was not asked for").arg(QString::fromLatin1(encoding));
    return refused;
}

ReplyInflater::ReplyInflater(bool deflate) : stream_(std::make_unique<Stream>()), deflate_(deflate)
{
    // 15 + 32: a gzip or a zlib header, told apart by the stream itself.
    stream_->open = inflateInit2(&stream_->z, 15 + 32) == Z_OK;
}

ReplyInflater::~ReplyInflater() = default;

bool ReplyInflater::restartRaw()
{
    // Some servers send "deflate" as a bare deflate stream, without the zlib
    // header the name stands for.
    triedRaw_ = true;
    inflateEnd(&stream_->z);
    stream_->z = z_stream{};
    stream_->open = inflateInit2(&stream_->z, -15) == Z_OK;
    return stream_->open;
}

bool ReplyInflater::feed(const QByteArray &bytes, qint64 piece, const Sink &sink)
{
    if (!error_.isEmpty())
        return false;
    if (!stream_->open) {
        error_ = QStringLiteral("no inflater");
        return false;
    }
    QByteArray input = bytes;
    if (deflate_ && !producedOutput_ && !triedRaw_) {
        stream_->head += bytes;
    }
    QByteArray out;
    z_stream &z = stream_->z;
    z.next_in = reinterpret_cast<Bytef *>(input.data());
    z.avail_in = uInt(input.size());
    while (z.avail_in > 0) {
        if (ended_) {
            // Another gzip member follows the one that ended.
            if (inflateReset(&z) != Z_OK) {
                error_ = QStringLiteral("inflate reset");
                return false;
            }
            ended_ = false;
        }
        out.resize(piece);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            if (deflate_ && !producedOutput_ && !triedRaw_) {
                input = stream_->head;
                stream_->head.clear();
                if (!restartRaw()) {
                    error_ = QStringLiteral("inflate init");
                    return false;
                }
                z.next_in = reinterpret_cast<Bytef *>(input.data());
                z.avail_in = uInt(input.size());
                continue;
            }
            error_ = QString::fromLatin1(z.msg ? z.msg : "inflate failed");
            return false;
        }
        const qint64 made = out.size() - qint64(z.avail_out);
        if (made > 0) {
            producedOutput_ = true;
            stream_->head.clear();
            out.truncate(made);
            if (!sink(out))
                return false;
        }
        if (result == Z_STREAM_END)
            ended_ = true;
        else if (made == 0 && result == Z_BUF_ERROR)
            break;  // needs more input
    }
    // Whatever is left in the inflater's window comes out with the next
    // bytes or at the end; zlib keeps no input back.
    while (!ended_) {
        out.resize(piece);
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 made = out.size() - qint64(z.avail_out);
        if (made > 0) {
            producedOutput_ = true;
            out.truncate(made);
            if (!sink(out))
                return false;
        }
        if (result == Z_STREAM_END)
            ended_ = true;
        if (made == 0 || (result != Z_OK && result != Z_STREAM_END))
            break;
    }
    return true;
}

} // namespace platform
