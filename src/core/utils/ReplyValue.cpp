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
        if (number > 1e12) {
            const double seconds = number / 1000.0;
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(std::floor(seconds)) * 1000, Qt::LocalTime);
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
    const QByteArray bytes = text.toLatin1();
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own, and reads the longest number at the
    // start, which is just the rule wanted here.
    double value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}
