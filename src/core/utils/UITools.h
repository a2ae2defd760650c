#pragma once

#include "platform/foundation/Error.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// Shared helpers of the client: alerts, error texts, percent escaping, date
// texts, random digits, the network tests and the device identifier.
class UITools {
public:
    // Percent-escapes a text for use inside a URL and keeps the URL's own
    // delimiters (scheme, host, port, path, query) intact. "%" is escaped too.
    static QString getUtfString(const QString &text);
    // Percent-escapes a text for use as one value of a URL query: only letters,
    // digits and - . _ ~ stay as they are.
    static QString getQueryUtfString(const QString &text);

    // An alert with an empty title, the message and one button. Main thread only.
    static void easyAlert(const QString &message, const QString &buttonTitle);
    // Shows a load's error once: its message in an alert with "确定", and the
    // error cleared. False when there was none. Main thread only.
    static bool alertError(std::optional<platform::Error> &error);

    // Now plus days × 86400 s in local time, written with a date format in the
    // phone's notation ("yyyyMMddHHmmss", "yyyyMMddHHmmssSSS", "MM-dd HH:mm:ss").
    static QString myDate(const QString &format, int days);
    // Parses the text with one format and writes it with another; no value when
    // the text does not parse.
    static std::optional<QString> fromFormat(const QString &sourceFormat, const QString &targetFormat,
                                             const QString &dateText);

    // count random decimal digits.
    static QString getRandcode(int count);

    // The IPv4 address text of the second interface the system lists, or "".
    static QString deviceIPAdress();
    // Whether the device is on an unmetered network (Wi-Fi or Ethernet).
    static bool isWifi();
    // Whether the device is on the carrier's WAP network; decided once per
    // installation (setting "WAP3G") from the address at the first call made
    // off an unmetered network.
    static bool isWap3G();
    // The rule isWap3G applies: the carrier's WAP network hands out "10."
    // addresses ("100." and "110." are other networks).
    static bool isWapAddress(const QString &ipAddress);
    // The device identifier: lowercase MD5 hex of the wireless hardware address
    // ("AA:BB:CC:DD:EE:FF") followed by the bundle identifier.
    static QString getImisi();

    // The text shown to the user for an error.
    static QString getErrorMsg(const platform::Error &error);

    static QString dataFilePath(const QString &fileName);
    static QVariantMap loadDictionary(const QString &name);

    // The clock behind the date texts; tests may fix it. Empty restores the real one.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

    // The phone's date notation turned into Qt's (SSS -> zzz, a -> AP, ...).
    static QString qtDateFormat(const QString &format);
};
