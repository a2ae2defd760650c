#include "core/entity/ActionContent.h"

#include "core/utils/ReplyValue.h"

ActionContent ActionContent::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    ActionContent c;
    c.actionId = textOrNumber(dic.value(L("actionId")));
    c.title = textOrNumber(dic.value(L("title")));
    c.summary = textOrNumber(dic.value(L("summary")));
    c.content = textOrNumber(dic.value(L("content")));
    return c;
}
