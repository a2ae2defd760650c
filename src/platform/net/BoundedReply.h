#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace platform {

class ReplyInflater;

// What one exchange may cost, whatever the server sends.
struct ReplyLimits {
    // The most body bytes taken (after gzip is undone).
    qint64 maxBytes = 0;
    // The whole exchange's deadline in milliseconds; 0 when the caller keeps
    // its own.
    int deadlineMs = 0;
    // Whether the body is kept or only counted (a reply nobody reads).
    bool keepBody = true;
};

// A reply's body as it comes in, and why the exchange was given up, if it was.
struct ReplyIntake {
    QByteArray body;
    qint64 received = 0;  // body bytes taken, after gzip is undone
    qint64 encoded = 0;   // bytes taken as sent, when they are inflated here
    ReplyLimits limits;
    std::optional<Error> failure;
    std::shared_ptr<ReplyInflater> inflater;
};

// Makes ready a request whose reply boundReply will hold: its body is asked
// for as the server encodes it (gzip or deflate) and boundReply inflates it,
// a piece at a time, up to the limit. Without it Qt inflates the body itself
// and hands on nothing of it while it inflates all it holds: a reply of a few
// megabytes that inflate a thousandfold held a thread for tens of seconds.
void boundRequest(QNetworkRequest &request);

// Holds a reply to its limits from the moment it is made: the body is taken
// as it arrives, so that neither Qt's buffer nor ours grows past the limit (a
// reply that never ends, or one that names a length of gigabytes), and the
// whole exchange ends by its deadline, which a server sending a byte now and
// then never trips otherwise. A reply given up is aborted (it finishes at
// once) and its intake says why, in the URL-loading domain. Call on the
// reply's thread, right after the request is made.
std::shared_ptr<ReplyIntake> boundReply(QNetworkReply *reply, const ReplyLimits &limits);

// The finished reply as the HTTP client answers it: the failure that ended
// it, or its status and body. A transfer that broke (cut off, timed out, a
// body that does not decode) is a failure even when its status said 200; an
// HTTP status of any value is a reply.
HttpResponse finishedResponse(QNetworkReply *reply, ReplyIntake &intake);

} // namespace platform
