/*
 * Builds a camera's place in an event from a reply object through one key-to-member table, read by
 * readReplyFieldsWithDates rather than the plain reader the other entities use.
 */
#include "core/entity/ActionVarlo.h"

#include "core/utils/FieldTable.h"

namespace {
const TextField<ActionVarlo> kFields[] = {
    {"actionId", &ActionVarlo::actionId},
    {"varloId", &ActionVarlo::varloId},
    {"imgUrl", &ActionVarlo::imgUrl},
    {"thumRul", &ActionVarlo::thumRul},
    {"addTime", &ActionVarlo::addTime},
    {"addTimeString", &ActionVarlo::addTimeString},
    {"updateTime", &ActionVarlo::updateTime},
    {"updateTimeString", &ActionVarlo::updateTimeString},
    {"orderNum", &ActionVarlo::orderNum},
    {"provinceId", &ActionVarlo::provinceId},
    {"cityId", &ActionVarlo::cityId},
    {"countryId", &ActionVarlo::countryId},
    {"typeCode", &ActionVarlo::typeCode},
    {"puName", &ActionVarlo::puName},
    {"replayFlag", &ActionVarlo::replayFlag},
};
} // namespace

ActionVarlo ActionVarlo::dic2Object(const QJsonObject &dic)
{
    // The nested varlo is never filled here, so it stays unset on every record this returns.
    ActionVarlo a;
    readReplyFieldsWithDates(a, kFields, dic);
    return a;
}
