#include "core/entity/ActionInfo.h"

#include "core/utils/ReplyValue.h"

ActionInfo ActionInfo::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    ActionInfo a;
    a.actionId = textOrNumber(dic.value(L("actionId")));
    a.actionName = textOrNumber(dic.value(L("actionName")));
    a.imgUrl = textOrNumber(dic.value(L("imgUrl")));
    a.thumUrl = textOrNumber(dic.value(L("thumUrl")));
    a.intro = textOrNumber(dic.value(L("intro")));
    a.singleFlag = textOrNumber(dic.value(L("singleFlag")));
    a.provinceId = textOrNumber(dic.value(L("provinceId")));
    a.cityId = textOrNumber(dic.value(L("cityId")));
    a.countryId = textOrNumber(dic.value(L("countryId")));
    if (dic.contains(L("content")))
        a.content = dic.value(L("content"));
    const QJsonValue block = dic.value(L("actionContent"));
    if (block.isObject())
        a.content = ActionContent::dic2Object(block.toObject());
    return a;
}
