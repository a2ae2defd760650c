// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <gio/gio.h>

#include "platform/uikit/SmsHandler.h"

#include <QUrl>

namespace platform {

namespace {

struct AppInfo {
    GAppInfo *info = nullptr;
    ~AppInfo()
    {
        if (info)
            g_object_unref(info);
    }
};

} // namespace

bool SmsHandler::isAvailable()
{
    AppInfo app{g_app_info_get_default_for_uri_scheme("sms")};
    return app.info != nullptr;
}

bool SmsHandler::open(const QString &uri, QString *reason)
{
    AppInfo app{g_app_info_get_default_for_uri_scheme("sms")};
    if (!app.info) {
        if (reason)
            *reason = QStringLiteral("no handler for x-scheme-handler/sms");
        return false;
    }
    const QByteArray text = uri.toUtf8();
    GList uris{const_cast<char *>(text.constData()), nullptr, nullptr};
    GError *error = nullptr;
    const bool started = g_app_info_launch_uris(app.info, &uris, nullptr, &error);
    if (!started && reason)
        *reason = error ? QString::fromUtf8(error->message) : QStringLiteral("the handler did not start");
    if (error)
        g_error_free(error);
    return started;
}

QString SmsHandler::uri(const QStringList &recipients, const QString &body)
{
    // A recipient keeps the characters of a telephone number (RFC 3966's
    // digits, "+" and visual separators); anything else, such as a name that
    // came without a number, is escaped so it cannot end the recipient list.
    QStringList escaped;
    for (const QString &recipient : recipients)
        escaped << QString::fromLatin1(QUrl::toPercentEncoding(recipient, "+-.()"));
    QString result = QStringLiteral("sms:") + escaped.join(QLatin1Char(','));
    if (!body.isEmpty())
        result += QStringLiteral("?body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    return result;
}

} // namespace platform
