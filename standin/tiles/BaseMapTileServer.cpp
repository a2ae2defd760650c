/*
 * Serves map tiles over a local HTTP listener. start() registers one route whose handler reads the
 * current fault once and answers with it, or else returns tilePng(), which draws a tile through
 * drawBaseMapTile and caches the PNG bytes under a mutex. plainPng builds the large uniform PNG of
 * the Bomb reply directly with zlib.
 */
#include "tiles/BaseMapTileServer.h"

#include "tiles/BaseMapDrawing.h"

#include <QBuffer>
#include <QImage>
#include <QMutexLocker>
#include <QtEndian>
#include <httplib.h>
#include <map>
#include <zlib.h>

namespace standin {

namespace {
constexpr int kMaxLevel = 19;

// Writes one PNG chunk: the big-endian length of the data alone, the four type letters, the data,
// then a CRC-32 over type and data together.
void appendChunk(QByteArray &png, const char type[4], const QByteArray &data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(length, 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), crc);
    png.append(crc, 4);
}
} // namespace

QByteArray BaseMapTileServer::plainPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    appendChunk(png, "IHDR", header);

    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray row(1 + qsizetype(width) * 4, '\0');  // filter byte, then black pixels
    QByteArray deflated;
    QByteArray out(64 * 1024, '\0');
    // Each pass deflates the same zeroed row, so only the compressed output grows with the image;
    // the extra pass gives no input and Z_FINISH, which flushes and ends the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        // A full output buffer may mean deflate has more to write, so it is called again until
        // some room is left.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

BaseMapTileServer::BaseMapTileServer() = default;

BaseMapTileServer::~BaseMapTileServer()
{
    stop();
}

QString BaseMapTileServer::urlTemplate() const
{
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port_);
}

QByteArray BaseMapTileServer::tilePng(int z, int x, int y)
{
    // z takes the top bits, x bits 29 to 57 and y the low 29; at level 19 and below x and y stay
    // under 2^19, so the fields never overlap.
    const quint64 key = (quint64(z) << 58) | (quint64(x) << 29) | quint64(y);
    // One tile drawn at a time: the drawing shares fonts across threads.
    QMutexLocker lock(&mutex_);
    // QCache owns what it is given and holds up to 512 tiles at the default cost of 1; a hit is
    // copied while the mutex is still held.
    if (const QByteArray *png = drawn_.object(key))
        return *png;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawBaseMapTile(z, x, y).save(&buffer, "PNG");
    drawn_.insert(key, new QByteArray(png));
    return png;
}

int BaseMapTileServer::start(int port)
{
    httplib::Server &server = http_.reset();
    hostile_.resume();
    // The regex caps z at two digits and x, y at seven, so stoi and stol cannot overflow.
    server.Get(R"(/(\d{1,2})/(\d{1,7})/(\d{1,7})\.png)", [this](const httplib::Request &req, httplib::Response &res) {
        ++requests_;
        const int z = std::stoi(req.matches[1].str());
        const long x = std::stol(req.matches[2].str());
        const long y = std::stol(req.matches[3].str());
        // Read once, so every check below sees the same fault even if setFault runs meanwhile.
        const Fault fault = fault_;
        // z is tested first, so the shifts only run with z at most 19; z = 3, for example, admits
        // x and y from 0 to 7.
        if (z > kMaxLevel || x >= (1L << z) || y >= (1L << z) || fault == Fault::NotFound) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
            return;
        }
        if (fault == Fault::NotAnImage) {
            res.set_content("<html><body>tile server busy</body></html>", "image/png");
            return;
        }
        if (fault == Fault::Oversized) {
            res.set_content(std::string(3 * 1024 * 1024, 'x'), "image/png");
            return;
        }
        if (fault == Fault::Bomb) {
            // Built on the first Bomb request and reused after that.
            static const QByteArray bomb = plainPng(6000, 5000);
            res.set_content(bomb.constData(), size_t(bomb.size()), "image/png");
            return;
        }
        static const std::map<Fault, HostileBodies::Kind> hostile = {
            {Fault::Endless, HostileBodies::Kind::Endless},
            {Fault::Trickle, HostileBodies::Kind::Trickle},
            {Fault::GzipEndless30, HostileBodies::Kind::GzipEndless30},
            {Fault::GzipEndless1000, HostileBodies::Kind::GzipEndless1000},
        };
        if (const auto kind = hostile.find(fault); kind != hostile.end()) {
            hostile_.serve(kind->second, res, "image/png");
            return;
        }
        const QByteArray png = tilePng(z, int(x), int(y));
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(png.constData(), size_t(png.size()), "image/png");
    });
    port_ = http_.listen(port);
    return port_;
}

void BaseMapTileServer::stop()
{
    hostile_.stop();
    http_.stop();
    port_ = 0;
}

} // namespace standin
