/*
 * Builds an event page: the "action" object becomes the event, and each "varlos" entry a camera
 * record.
 */
#include "core/entity/ActionPageInfo.h"

#include <QJsonArray>

ActionPageInfo ActionPageInfo::dic2Object(const QJsonObject &dic)
{
    ActionPageInfo page;
    const QJsonValue action = dic.value(QLatin1StringView("action"));
    if (action.isObject())
        page.actionInfo = ActionInfo::dic2Object(action.toObject());
    // A non-array "varlos" reads as empty; a non-object item still adds a record built from an
    // empty object.
    const QJsonArray varlos = dic.value(QLatin1StringView("varlos")).toArray();
    for (const QJsonValue &item : varlos)
        page.varlolist.append(Varlo::dic2Object(item.toObject()));
    return page;
}
