#include "core/entity/Version.h"

#include "core/utils/ReplyValue.h"

Version Version::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    Version v;
    v.clientName = objectToStringForKey(dic, L("clientName"));
    v.filePath = objectToStringForKey(dic, L("filePath"));
    v.forceVersion = objectToStringForKey(dic, L("forceVersion"));
    v.keyName = objectToStringForKey(dic, L("keyName"));
    v.memo = objectToStringForKey(dic, L("memo"));
    v.nversion = objectToStringForKey(dic, L("nversion"));
    v.sversion = objectToStringForKey(dic, L("sversion"));
    return v;
}

Version::Text Version::fontMemo() const
{
    if (!memo)
        return std::nullopt;
    QString text = *memo;
    return text.replace(QLatin1Char('#'), QLatin1Char('\n'));
}
