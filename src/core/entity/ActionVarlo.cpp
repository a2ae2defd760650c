#include "core/entity/ActionVarlo.h"

#include "core/utils/ReplyValue.h"

ActionVarlo ActionVarlo::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    ActionVarlo a;
    a.actionId = objectToStringForKey(dic, L("actionId"));
    a.varloId = objectToStringForKey(dic, L("varloId"));
    a.imgUrl = objectToStringForKey(dic, L("imgUrl"));
    a.thumRul = objectToStringForKey(dic, L("thumRul"));
    a.addTime = objectToStringForKey(dic, L("addTime"));
    a.addTimeString = objectToStringForKey(dic, L("addTimeString"));
    a.updateTime = objectToStringForKey(dic, L("updateTime"));
    a.updateTimeString = objectToStringForKey(dic, L("updateTimeString"));
    a.orderNum = objectToStringForKey(dic, L("orderNum"));
    a.provinceId = objectToStringForKey(dic, L("provinceId"));
    a.cityId = objectToStringForKey(dic, L("cityId"));
    a.countryId = objectToStringForKey(dic, L("countryId"));
    a.typeCode = objectToStringForKey(dic, L("typeCode"));
    a.puName = objectToStringForKey(dic, L("puName"));
    a.replayFlag = objectToStringForKey(dic, L("replayFlag"));
    return a;
}
