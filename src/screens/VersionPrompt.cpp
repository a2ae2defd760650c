/*
 * Reads the server's version strings as integers and compares them with kClientBuildNumber.
 * offerUpdate then shows an alert whose answer opens the download address, ends the client or
 * calls back. leadingInt feeds both isNewer and the forced check in offerUpdate.
 */
#include "screens/VersionPrompt.h"

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

#include <QUrl>
#include <climits>

namespace VersionPrompt {

// Example: "  -42abc" gives -42, "+7" gives 7, and "x1" or "-" give 0. "99999999999" stops at
// INT_MAX as soon as the running value passes it, or at INT_MIN when negative. Only ASCII digits
// count.
int leadingInt(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        value = value * 10 + (t[i].unicode() - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

bool isNewer(const Version &version)
{
    // Example: nversion "10" is newer than build 9, while "9" or a missing value is not.
    return leadingInt(version.nversion) > kClientBuildNumber;
}

void offerUpdate(const Version &version, std::function<void()> declined, std::function<void()> answered)
{
    // Forcing is read from forceVersion, apart from nversion, so a record can be newer without
    // being forced.
    const bool forced = leadingInt(version.forceVersion) > kClientBuildNumber;
    const QString memo = version.fontMemo().value_or(QString());
    const QString message = forced ? QStringLiteral("您的程序版本过低已停止使用,%1,是否马上升级?").arg(memo)
                                   : QStringLiteral("发现最新版本,%1,是否马上升级?").arg(memo);
    auto *alert = new platform::UIAlertView(QStringLiteral("升级提醒"), message, QStringLiteral("是"),
                                            {QStringLiteral("否")});
    const QUrl download(version.filePath.value_or(QString()));
    // The plain "否" and the failed-open path both go through this one decline.
    auto decline = [forced, declined = std::move(declined)] {
        if (forced)
            platform::UIApplication::terminate(0);
        else if (declined)
            declined();
    };
    alert->completion = [download, decline = std::move(decline), answered = std::move(answered)](int index) {
        // Only a web link is handed to the system.
        if (index == 0 && !platform::UIApplication::openURL(download)) {
            // Without a browser (or with no web link) the user would see
            // nothing at all: say so, with the address to open by hand, and
            // go on as "否" does.
            auto *notOpened = new platform::UIAlertView(
                QString(), QStringLiteral("无法打开下载页面，请在浏览器中打开：\n%1").arg(download.toString()),
                QStringLiteral("确定"));
            notOpened->completion = [decline, answered](int) {
                decline();
                if (answered)
                    answered();
            };
            notOpened->show();
            return;
        }
        // After a successful open only answered runs; declined does not.
        if (index != 0)
            decline();
        if (answered)
            answered();
    };
    alert->show();
}

} // namespace VersionPrompt
