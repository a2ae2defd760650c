// The server calls of the facade: each runs one request through its own
// HttpHelper on the calling thread and keeps that request's failure.
#include "core/manager/CoreManager.h"

#include "core/manager/DBHelper.h"
#include "core/manager/HttpHelper.h"
#include "platform/foundation/Log.h"

namespace {

// Runs one request on a fresh helper; its failure, if any, becomes ours.
template <typename Request>
auto withHelper(CoreManager &manager, Request &&request)
{
    HttpHelper helper;
    auto result = request(helper);
    if (helper.error)
        manager.error = helper.error;
    return result;
}

} // namespace

CoreManager::Text CoreManager::getRtspUrlByVarloId(Varlo &varlo, const Text &areaCode, const Text &actionId,
                                                   const Text &requestOrigin, const Text &netType)
{
    const QString requestId = newTimeStampId();
    const Text address = withHelper(*this, [&](HttpHelper &h) {
        return h.getRtspUrlByVarloId(varlo, areaCode, actionId, requestId, requestOrigin, netType);
    });
    // A failed request leaves no play address behind: the next play asks again.
    varlo.rtspAddr = address;
    return address;
}

std::optional<Varlo> CoreManager::queryVarloFromActionInfo(const ActionInfo &actionInfo, const Text &userId)
{
    const QString requestId = newTimeStampId();
    return withHelper(*this, [&](HttpHelper &h) { return h.queryVarloFromActionInfo(actionInfo, userId, requestId); });
}

void CoreManager::playCallback(const Varlo &varlo, double playTimeSeconds, const QString &status,
                               const QString &subStatus, const Text &errorText)
{
    HttpHelper helper;
    helper.playCallback(varlo, playTimeSeconds, status, subStatus, errorText);
    // The text goes to the log as it is, and only when there is one.
    if (errorText && !errorText->isEmpty())
        platform::Log::write(*errorText);
}

std::optional<Version> CoreManager::versionCheck()
{
    return withHelper(*this, [](HttpHelper &h) { return h.versionCheck(); });
}

QList<ActionInfo> CoreManager::queryHomePageActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryHomePageActionInfosByAreaCode(areaCode, typeCode); });
}

QList<ActionInfo> CoreManager::queryRecommendActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return withHelper(*this,
                      [&](HttpHelper &h) { return h.queryRecommendActionInfosByAreaCode(areaCode, typeCode); });
}

QList<ActionInfo> CoreManager::queryNormalActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryNormalActionInfosByAreaCode(areaCode, typeCode); });
}

std::optional<ActionPageInfo> CoreManager::queryActionPageInfo(const ActionInfo &actionInfo)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryActionPageInfo(actionInfo, actionInfo.cityId); });
}

QList<VideoInfo> CoreManager::queryVideosByActionId(const Text &actionId)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryVideosByActionId(actionId); });
}

// The helper query-escapes every value it places, the filter included, so it
// is handed on as typed: escaping it here as well would send "%26" for "&".
QList<Varlo> CoreManager::queryVarloByCityCode(const Text &cityCode, const Text &typeCode, const Text &name)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryVarloByCityCode(cityCode, typeCode, name); });
}

bool CoreManager::authenticationByUserName(const Text &userName, const Text &password, const Text &areaCode)
{
    const bool accepted = withHelper(
        *this, [&](HttpHelper &h) { return h.authenticationByUserName(userName, password, areaCode); });
    return accepted && !error;
}

QList<Varlo> CoreManager::queryVarloListByUserName(const Text &userName, const Text &password, const Text &areaCode)
{
    return withHelper(*this,
                      [&](HttpHelper &h) { return h.queryVarloListByUserName(userName, password, areaCode); });
}

QList<Area> CoreManager::queryProvinces()
{
    return withHelper(*this, [](HttpHelper &h) { return h.queryProvinces(); });
}

QList<Area> CoreManager::queryCitysByProvincesCode(const Text &provinceCode)
{
    return withHelper(*this, [&](HttpHelper &h) { return h.queryCitysByProvicesCode(provinceCode); });
}

QList<Area> CoreManager::queryHaveDatasArea()
{
    return withHelper(*this, [](HttpHelper &h) { return h.queryHaveDatasArea(); });
}

QList<Area> CoreManager::queryHotArea()
{
    return withHelper(*this, [](HttpHelper &h) { return h.queryHotArea(); });
}

void CoreManager::initAreas()
{
    HttpHelper helper;
    const QList<Area> areas = helper.queryAreas();
    if (helper.error) {
        error = helper.error;
        return;
    }
    if (!areas.isEmpty())
        DBHelper::addAreas(areas);
}

void CoreManager::recommendSubmit(const Text &text)
{
    withHelper(*this, [&](HttpHelper &h) {
        h.recommendSubmit(text);
        return 0;
    });
}
