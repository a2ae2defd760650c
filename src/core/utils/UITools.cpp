/*
 * Static helpers of the client for percent escaping, date texts, alerts, random digits and network
 * tests. Escaping runs on UTF-8 bytes through one routine; the two callers differ only in the
 * punctuation they keep. Dates go through qtDateFormat and then the C locale, so names and digits
 * never follow the system locale, and now() reads a clock that tests can replace. isWap3G decides
 * once from deviceIPAdress and isWapAddress and keeps the answer in the user defaults.
 */
#include "core/utils/UITools.h"

#include "core/utils/IPAddress.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkStatus.h"
#include "platform/uikit/UIAlertView.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <cstring>

namespace {

const QString kWap3GKey = QStringLiteral("WAP3G");

// Letters and digits always pass and any other byte becomes %XX in uppercase hex, so "a b" gives
// "a%20b" and "é" (UTF-8 C3 A9) gives "%C3%A9".
QString percentEscape(const QString &text, const char *keep)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
                           || (b != 0 && std::strchr(keep, b) != nullptr);
        if (plain) {
            out.append(QLatin1Char(static_cast<char>(b)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0xF]));
        }
    }
    return out;
}

// These are function-local statics, so the clock and its lock exist before any caller, whatever
// the order of static initialization.
QMutex &clockLock()
{
    static QMutex lock;
    return lock;
}
std::function<QDateTime()> &clockFunction()
{
    static std::function<QDateTime()> fn;
    return fn;
}

} // namespace

QString UITools::getUtfString(const QString &text)
{
    return percentEscape(text, "-._~();/?:@&=+");
}

QString UITools::getQueryUtfString(const QString &text)
{
    return percentEscape(text, "-._~");
}

void UITools::easyAlert(const QString &message, const QString &buttonTitle)
{
    auto *alert = new platform::UIAlertView(QString(), message, buttonTitle);
    alert->show();
}

void UITools::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&clockLock());
    clockFunction() = std::move(clock);
}

QDateTime UITools::now()
{
    QMutexLocker locker(&clockLock());
    // The test clock runs under the lock, so a clock that calls now or setClock would wait on
    // itself.
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}

QString UITools::qtDateFormat(const QString &format)
{
    // Letters run in groups; each group of the phone's notation maps to Qt's.
    // Quoted text passes through with its quotes, which both notations share.
    QString out;
    int i = 0;
    const int n = format.size();
    while (i < n) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            const int close = format.indexOf(QLatin1Char('\''), i + 1);
            // An unclosed quote takes the rest of the format as quoted text.
            const int stop = close < 0 ? n : close + 1;
            out += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        int j = i;
        while (j < n && format.at(j) == c)
            ++j;
        const int count = j - i;
        // For example, in "yyyyMMddHHmmssSSS" the "yyyy" stays, the M, d, H, m and s groups pass
        // unchanged, and "SSS" becomes "zzz". A single "y" or three give "yyyy", and any run of
        // "a" gives one "AP".
        switch (c.unicode()) {
        case 'S': out += QString(count, QLatin1Char('z')); break;
        case 'a': out += QStringLiteral("AP"); break;
        case 'E': out += count >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
        case 'y': out += count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        default: out += format.mid(i, count); break;
        }
        i = j;
    }
    return out;
}

QString UITools::myDate(const QString &format, int days)
{
    // The day count is widened before multiplying: 30 days is 2592000 s, and a large day count
    // would overflow an int.
    const QDateTime when = now().addSecs(static_cast<qint64>(days) * 86400);
    return QLocale::c().toString(when, qtDateFormat(format));
}

std::optional<QString> UITools::fromFormat(const QString &sourceFormat, const QString &targetFormat,
                                           const QString &dateText)
{
    const QDateTime when = QLocale::c().toDateTime(dateText, qtDateFormat(sourceFormat));
    if (!when.isValid())
        return std::nullopt;
    return QLocale::c().toString(when, qtDateFormat(targetFormat));
}

QString UITools::getRandcode(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out.append(QLatin1Char(static_cast<char>('0' + QRandomGenerator::global()->bounded(10))));
    return out;
}

QString UITools::deviceIPAdress()
{
    InterfaceTable table;
    InitAddresses(table);
    GetIPAddresses(table);
    // Fewer than two listed interfaces give "", which isWapAddress reads as not WAP.
    return table.count >= 2 ? table.ip_names[1] : QString();
}

bool UITools::isWifi()
{
    return platform::NetworkStatus::isWifi();
}

bool UITools::isWap3G()
{
    if (const auto stored = platform::UserDefaults::string(kWap3GKey))
        return *stored == QLatin1String("1");
    // Only the carrier's data network can be its WAP network. On an unmetered
    // one (an office LAN with "10." addresses, say) there is nothing to decide
    // yet: the decision waits for the first call on cellular data.
    if (isWifi())
        return false;
    // The first answer is stored for good: with no second interface the address is "", and "0" is
    // kept from then on.
    const bool wap = isWapAddress(deviceIPAdress());
    platform::UserDefaults::setString(kWap3GKey, wap ? QStringLiteral("1") : QStringLiteral("0"));
    return wap;
}

bool UITools::isWapAddress(const QString &ipAddress)
{
    return ipAddress.startsWith(QLatin1String("10."));
}

QString UITools::getImisi()
{
    const QString source = platform::NetworkStatus::hardwareAddress() + platform::Bundle::bundleIdentifier();
    // toHex gives lowercase hex; the two parts are joined with no separator.
    return QString::fromLatin1(QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool UITools::alertError(std::optional<platform::Error> &error)
{
    if (!error)
        return false;
    const platform::Error shown = *error;
    // The error is cleared before the alert, so a second call for the same load returns false.
    error.reset();
    easyAlert(getErrorMsg(shown), QStringLiteral("确定"));
    return true;
}

QString UITools::getErrorMsg(const platform::Error &error)
{
    if (error.domain == platform::kURLErrorDomain)
        return QStringLiteral("远程服务器无法连接，请确定您的网络是否正常");
    if (error.domain == QLatin1String("ERROR_MYTYPE"))
        return error.userInfo.value(QStringLiteral("ERROR_MESSAGE")).toString();
    return QStringLiteral("远程服务器交互失败，请稍候重试");
}

QString UITools::dataFilePath(const QString &fileName)
{
    return platform::documentsPath(fileName);
}

QVariantMap UITools::loadDictionary(const QString &name)
{
    const QString path = platform::Bundle::pathForResource(name + QStringLiteral(".plist"));
    // When readFile gives no value, the empty QVariant turns into an empty map; so does a top
    // level that is no dictionary.
    return platform::PropertyList::readFile(path).value_or(QVariant()).toMap();
}
