#include "core/utils/ReplyValue.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

QString numberToText(double value)
{
    // Whole numbers that a double holds exactly are written as integers; the
    // server's ids, counts and millisecond stamps all fall in this range.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> textOrNumber(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return numberToText(value.toDouble());
    default: return std::nullopt;
    }
}

std::optional<QString> objectToStringForKey(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Past a 64-bit count of milliseconds there is no time to show, and
        // the number stays a number.
        const double seconds = std::floor(number / 1000.0);
        if (number > 1e12 && seconds < 9223372036854775.0) {
            const QDateTime when =
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds) * 1000, Qt::LocalTime);
            if (when.isValid())
                return when.toString(QStringLiteral("MM-dd HH:mm:ss"));
        }
    }
    return textOrNumber(value);
}

std::optional<QString> objectToStringForKey(const QJsonObject &object, const QString &key)
{
    const QByteArray latin = key.toLatin1();
    return objectToStringForKey(object, QLatin1StringView(latin));
}

double leadingDouble(const QString &text)
{
    // Only ASCII can be part of a number, so the text's first characters are
    // copied into a small buffer and read from there.
    char buffer[64];
    qsizetype n = 0;
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    while (p < end && (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    while (p < end && n < qsizetype(sizeof buffer) && p->unicode() < 0x80)
        buffer[n++] = static_cast<char>((p++)->unicode());
    // from_chars takes no sign of its own, and reads the longest number at the
    // start, which is just the rule wanted here.
    double value = 0;
    const auto result = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}
