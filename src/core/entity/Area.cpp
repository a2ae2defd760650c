#include "core/entity/Area.h"

#include "core/utils/ReplyValue.h"

#include <QJsonValue>

namespace {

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

} // namespace

Area Area::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    Area a;
    a.areaCode = textOrNumber(dic.value(L("areaCode")));
    a.areaName = textOrNumber(dic.value(L("areaName")));
    a.areaType = textOrNumber(dic.value(L("areaType"))).value_or(QString());
    a.areaOrder = textOrNumber(dic.value(L("areaOrder"))).value_or(QString());
    a.parentCode = textOrNumber(dic.value(L("parentCode")));
    const QJsonValue count = dic.value(L("count"));
    if (count.isDouble())
        a.count = count.toInt();
    else if (count.isString())
        a.count = count.toString().toInt();
    return a;
}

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
