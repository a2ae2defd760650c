#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The desktop's program for "sms:" links (the default handler of
// x-scheme-handler/sms, as the freedesktop MIME-applications rules find it).
class SmsHandler {
public:
    // Whether the desktop has such a program: whether this machine can send texts.
    static bool isAvailable();
    // Hands the URI to that program; false (with the reason) when none is
    // registered or it cannot be started.
    static bool open(const QString &uri, QString *reason = nullptr);

    // The RFC 5724 URI for the recipients and the body: "sms:" and the
    // recipients separated by ",", then "?body=" and the body, everything but
    // a number's own characters percent-escaped (UTF-8).
    static QString uri(const QStringList &recipients, const QString &body);
};

} // namespace platform
