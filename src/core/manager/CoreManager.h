#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/entity/Version.h"
#include "core/entity/VideoInfo.h"
#include "core/manager/LastLocation.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// The screens' one door into the client core.
//
// Instance operations are the server calls: each runs one request on the calling
// (worker) thread and leaves a failure in `error`. A later call that succeeds does
// not clear it, so a screen makes one CoreManager per call and reads `error` right
// after. Records a call changes (the camera of getRtspUrlByVarloId) are the
// caller's own copies; hand the copy back to the main thread when done.
//
// Class-level operations are the local store (favourites, history, areas) and the
// settings; they may be called on any thread and report no errors (a store that
// cannot be read gives empty lists, nothing or 0).
class CoreManager {
public:
    using Text = std::optional<QString>;

    // Set by the first server call of this object that fails.
    std::optional<platform::Error> error;

    // ---- Server calls -------------------------------------------------------

    // Asks for the camera's play address with a new request id and sets the
    // camera's rtspAddr to the answer: unset when the request failed, so the
    // next play asks again.
    Text getRtspUrlByVarloId(Varlo &varlo, const Text &areaCode, const Text &actionId,
                             const Text &requestOrigin, const Text &netType);
    // The camera of an event, asked for with a new request id.
    std::optional<Varlo> queryVarloFromActionInfo(const ActionInfo &actionInfo, const Text &userId);
    // Sends the play report without waiting; never fails visibly.
    void playCallback(const Varlo &varlo, double playTimeSeconds, const QString &status,
                      const QString &subStatus, const Text &errorText);
    std::optional<Version> versionCheck();
    QList<ActionInfo> queryHomePageActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    QList<ActionInfo> queryRecommendActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    QList<ActionInfo> queryNormalActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    // The event's page, asked for in the event's own city.
    std::optional<ActionPageInfo> queryActionPageInfo(const ActionInfo &actionInfo);
    QList<VideoInfo> queryVideosByActionId(const Text &actionId);
    // The cameras of a city; the name filter may hold any character.
    QList<Varlo> queryVarloByCityCode(const Text &cityCode, const Text &typeCode, const Text &name);
    // YES exactly when `error` stays unset.
    bool authenticationByUserName(const Text &userName, const Text &password, const Text &areaCode);
    QList<Varlo> queryVarloListByUserName(const Text &userName, const Text &password, const Text &areaCode);
    QList<Area> queryProvinces();
    QList<Area> queryCitysByProvincesCode(const Text &provinceCode);
    QList<Area> queryHaveDatasArea();
    QList<Area> queryHotArea();
    // Fetches every area and replaces the local area table with a non-empty
    // answer; a failed request leaves the table as it was and sets `error`.
    void initAreas();
    void recommendSubmit(const Text &text);
    // Kept for the screens that once used them: they send nothing.
    QList<Varlo> queryTopViewBeans() { return {}; }
    Text getRtspUrlByTopViewBeanId(const Text &) { return std::nullopt; }

    // ---- Local store ------------------------------------------------------------

    // Newest first.
    static QList<Varlo> queryHistoryVarlosByTypeCode(const Text &typeCode, const Text &cityCode);
    static QList<Varlo> queryFavVarloByTypeCode(const Text &typeCode, const Text &cityCode);
    // Sets isFaved YES once stored (NO once removed); the record is left as it
    // was when the write failed. Returns whether it was written.
    static bool addFavVarlo(Varlo &varlo);
    static bool removeFavVarlo(Varlo &varlo);
    static bool addHistoryVarlo(Varlo &varlo);
    static bool removeHistoryVarlo(Varlo &varlo);
    static std::optional<Area> queryAreaByName(const Text &areaName);
    static std::optional<Area> queryAreaByAreaCode(const Text &areaCode);
    static int countAreas();
    // Marks the cameras of the list that are favourites of that kind (nil: all
    // kinds) in that city, and clears every other mark. Works on the caller's
    // list, in one pass over it (a city's list may hold 20,000 cameras).
    static void varloSetFav(QList<Varlo> &varlos, const Text &typeCode, const Text &cityCode);
    // The ids of those favourites, read from the store (in a load task, off
    // the main thread, where there is one) ...
    static QSet<QString> favVarloIds(const Text &typeCode, const Text &cityCode);
    // ... and the marks they give a list: a camera is marked when its id is
    // among them; one without an id never is.
    static void markFavourites(QList<Varlo> &varlos, const QSet<QString> &favouriteIds);

    // ---- Settings ---------------------------------------------------------------

    // The chosen city; nothing before the user has chosen one.
    static std::optional<Area> queryLastArea();
    static void addLastArea(const Area &area);
    // The city the user was located in.
    static std::optional<Area> queryCurrentArea();
    static void addCurrentArea(const Area &area);
    // High-definition streams; YES until set otherwise.
    static bool videoHighMode();
    static void setVideoHighMode(bool high);
    // A new request id, the local time as "yyyyMMddHHmmssSSS", kept as the last one.
    static QString newTimeStampId();
    static Text lastTimeStampId();
    static Text getLastStreet();
    static void addLastStreet(const Text &street);
    // YES: do not show the data-traffic reminder. NO until set.
    static bool noAllowAlert();
    static void setNoAllowAlert(bool noAlert);
    static Text getLastUserName();
    static void setLastUserName(const Text &userName);
    // The remembered member password, kept by the system's secret service.
    static Text getLastPassword();
    // Remembers the password (nothing: forgets it). NO when it could not be
    // remembered, for example when no secret service runs; error says why.
    // The password is never written anywhere else.
    static bool setLastPassword(const Text &password, platform::Error *error = nullptr);
    // The same without waiting for the secret service, for the main thread:
    // each returns at once and calls `done` there with the answer later (with
    // no secret service, or one that does not answer in time, the password is
    // nothing, or was not remembered). `done` is not called once `context`,
    // when given, has gone. A password that could not be remembered leaves no
    // older one behind.
    static void loadLastPassword(QObject *context, std::function<void(const Text &password)> done);
    static void storeLastPassword(const QString &password, QObject *context, std::function<void(bool remembered)> done);
    static void forgetLastPassword();
    // YES: remember the member login. NO until set.
    static bool isAllowMember();
    static void setAllowMember(bool allow);
    // The login city, looked up in the local area table by its stored code.
    static std::optional<Area> getLastLoginArea();
    static void addLastLoginArea(const Area &area);
    // The user's last known position.
    static std::optional<GeoPosition> queryLastLocation();
    static void addLastLocation(const GeoPosition &position);
};
