/*
 * Converts an area between a reply object, the settings map it is saved as, and back. Reply values
 * go through textOrNumber and saved values through variantText, so both forms end up as optional
 * text. The count is read only from replies, and hasCount tells whether the reply's count was
 * usable.
 */
#include "core/entity/Area.h"

#include "core/utils/ReplyValue.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Strings pass as they are, every integer type goes through toLongLong, and floats go through
// numberToText; any other type, such as a bool or a list, gives nothing.
std::optional<QString> variantText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return numberToText(value.toDouble());
    default: return std::nullopt;
    }
}

// A count is read as a number (a text holding one too) and its integer part
// used; an absent count is 0. Nothing when it is not a finite number.
std::optional<int> countOf(const QJsonValue &value)
{
    // An absent or null count is a usable 0, so hasCount stays true for it.
    if (value.isUndefined() || value.isNull())
        return 0;
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Infinite and NaN values stop here, before the clamp, which could not give them a defined
    // int.
    if (!std::isfinite(number))
        return std::nullopt;
    // The integer part is clamped to int's range before the cast: 3.9 gives 3, -3.9 gives -3, and
    // 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

Area Area::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    Area a;
    a.areaCode = textOrNumber(dic.value(L("areaCode")));
    a.areaName = textOrNumber(dic.value(L("areaName")));
    // Type and order fall back to empty text when missing or rejected, while code, name and parent
    // may stay unset; latitiude and longitude keep their empty defaults.
    a.areaType = textOrNumber(dic.value(L("areaType"))).value_or(QString());
    a.areaOrder = textOrNumber(dic.value(L("areaOrder"))).value_or(QString());
    a.parentCode = textOrNumber(dic.value(L("parentCode")));
    // A count that is not a finite number stores 0 but clears hasCount.
    const std::optional<int> count = countOf(dic.value(L("count")));
    a.count = count.value_or(0);
    a.hasCount = count.has_value();
    return a;
}

// Unset code, name, parent and order are left out of the map; areaType is written as empty text
// when unset.
QVariantMap Area::area2Dic() const
{
    QVariantMap dic;
    if (areaCode)
        dic.insert(QStringLiteral("areaCode"), *areaCode);
    if (areaName)
        dic.insert(QStringLiteral("areaName"), *areaName);
    if (parentCode)
        dic.insert(QStringLiteral("parentCode"), *parentCode);
    if (areaOrder)
        dic.insert(QStringLiteral("areaOrder"), *areaOrder);
    dic.insert(QStringLiteral("areaType"), areaType.value_or(QString()));
    return dic;
}

// A key that is missing or holds a type variantText rejects leaves code, name and parent unset and
// the other four fields empty; area2Dic writes no coordinates, so a round trip leaves them empty,
// and count restarts at 0 with hasCount at its default true.
Area Area::initWithDic(const QVariantMap &dic)
{
    Area a;
    auto taken = [&](const QString &key) -> std::optional<QString> {
        if (!dic.contains(key))
            return std::nullopt;
        return variantText(dic.value(key));
    };
    a.areaCode = taken(QStringLiteral("areaCode"));
    a.areaName = taken(QStringLiteral("areaName"));
    a.parentCode = taken(QStringLiteral("parentCode"));
    a.areaOrder = taken(QStringLiteral("areaOrder")).value_or(QString());
    a.areaType = taken(QStringLiteral("areaType")).value_or(QString());
    a.latitiude = taken(QStringLiteral("latitiude")).value_or(QString());
    a.longitude = taken(QStringLiteral("longitude")).value_or(QString());
    a.count = 0;
    return a;
}
