/*
 * Builds a featured event from a reply object: the text fields come through a key-to-member table,
 * then the content slot is filled from the raw value or from a parsed block.
 */
#include "core/entity/ActionInfo.h"

#include "core/utils/FieldTable.h"

namespace {
const TextField<ActionInfo> kFields[] = {
    {"actionId", &ActionInfo::actionId},
    {"actionName", &ActionInfo::actionName},
    {"imgUrl", &ActionInfo::imgUrl},
    {"thumUrl", &ActionInfo::thumUrl},
    {"intro", &ActionInfo::intro},
    {"singleFlag", &ActionInfo::singleFlag},
    {"provinceId", &ActionInfo::provinceId},
    {"cityId", &ActionInfo::cityId},
    {"countryId", &ActionInfo::countryId},
};
} // namespace

ActionInfo ActionInfo::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    ActionInfo a;
    readReplyFields(a, kFields, dic);
    // A present "content" key is kept as it came, even null; an "actionContent" object read after
    // it replaces it, so the block wins when both are present.
    if (dic.contains(L("content")))
        a.content = dic.value(L("content"));
    const QJsonValue block = dic.value(L("actionContent"));
    if (block.isObject())
        a.content = ActionContent::dic2Object(block.toObject());
    return a;
}
