#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// How reply values become texts. Every record reads its fields through these,
// so a number always turns into the same text wherever it arrives.

// The decimal text of a number: a whole number without a fraction ("3", not
// "3.0" or "3e+00"), any other number in its shortest exact form ("1.5").
QString numberToText(double value);

// The records' reading rule: a text unchanged, a number as its decimal text,
// anything else (absent, null, list, object, boolean) no value.
std::optional<QString> textOrNumber(const QJsonValue &value);

// The reply-value helper: like textOrNumber, except that a number above 1e12 is
// taken as milliseconds since 1970 and written as the local "MM-dd HH:mm:ss".
std::optional<QString> objectToStringForKey(const QJsonObject &object, QLatin1StringView key);
std::optional<QString> objectToStringForKey(const QJsonObject &object, const QString &key);

// The number a text starts with ("31.5abc" -> 31.5; "" or "abc" -> 0), read the
// same way whatever the process locale says about decimal points.
double leadingDouble(const QString &text);
