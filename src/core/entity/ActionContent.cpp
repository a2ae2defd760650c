/*
 * Builds an event's content block from a reply object with a table that pairs each reply key with
 * the member it fills.
 */
#include "core/entity/ActionContent.h"

#include "core/utils/FieldTable.h"

namespace {
const TextField<ActionContent> kFields[] = {
    {"actionId", &ActionContent::actionId},
    {"title", &ActionContent::title},
    {"summary", &ActionContent::summary},
    {"content", &ActionContent::content},
};
} // namespace

ActionContent ActionContent::dic2Object(const QJsonObject &dic)
{
    ActionContent c;
    readReplyFields(c, kFields, dic);
    return c;
}
