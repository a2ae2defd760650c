#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Undoes a reply's gzip or deflate encoding as the body comes in, handing on
// the inflated bytes a piece at a time, so that the one who takes them can
// stop it at their limit: a few bytes that inflate a thousandfold cost what
// the limit allows and no more. (Qt's own inflating hands on nothing of such
// a body while it inflates the whole of what it holds.)
class ReplyInflater {
public:
    // The inflated pieces go to the sink; it answers whether to go on.
    using Sink = std::function<bool(const QByteArray &piece)>;

    // Nothing for no Content-Encoding (or "identity"): the body is taken as
    // it is. For any encoding but gzip and deflate, one that fails every feed.
    static std::unique_ptr<ReplyInflater> forEncoding(const QByteArray &contentEncoding);

    ~ReplyInflater();
    ReplyInflater(const ReplyInflater &) = delete;
    ReplyInflater &operator=(const ReplyInflater &) = delete;

    // Inflates the bytes, in pieces of at most `piece` bytes; false when
    // they do not inflate (the why is in error()) or the sink said stop.
    bool feed(const QByteArray &bytes, qint64 piece, const Sink &sink);
    // Whether the encoded stream ended whole (a body cut short does not).
    bool ended() const { return ended_; }
    const QString &error() const { return error_; }

private:
    explicit ReplyInflater(bool deflate);
    bool restartRaw();

    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool deflate_ = false;
    bool triedRaw_ = false;
    bool producedOutput_ = false;
    bool ended_ = false;
    QString error_;
};

} // namespace platform
