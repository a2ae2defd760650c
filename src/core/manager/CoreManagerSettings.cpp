// The settings of the client: what it remembers between uses. Each has one
// getter and one setter here, so no screen names a key.
#include "core/manager/CoreManager.h"

#include "core/manager/DBHelper.h"
#include "core/utils/UITools.h"
#include "platform/foundation/SecureStore.h"
#include "platform/foundation/UserDefaults.h"

#include <QPointer>

using platform::UserDefaults;

namespace {

const QString KEY_LASTAREA = QStringLiteral("KEY_LASTAREA");
const QString KEY_CURRENTAREA = QStringLiteral("KEY_CURRENTAREA");
const QString KEY_STREAMING_TYPE = QStringLiteral("KEY_STREAMING_TYPE");
const QString KEY_LASTTIMESTAMPID = QStringLiteral("KEY_LASTTIMESTAMPID");
const QString KEY_LASTSTREET = QStringLiteral("KEY_LASTSTREET");
const QString KEY_ALERTALLOW = QStringLiteral("KEY_ALERTALLOW");
const QString KEY_LASTUSERNAME = QStringLiteral("KEY_LASTUSERNAME");
const QString KEY_ALLOWMEMBER = QStringLiteral("KEY_ALLOWMEMBER");
const QString KEY_LASTLOGINAREA = QStringLiteral("KEY_LASTLOGINAREA");

// The name of the member password's entry in the secret store.
const QString kMemberPasswordEntry = QStringLiteral("memberPassword");

// A stored area without a code (a damaged entry) names no place the server
// knows: as good as none, so the user chooses again as on a first start.
std::optional<Area> readArea(const QString &key)
{
    const auto dic = UserDefaults::dictionary(key);
    if (!dic)
        return std::nullopt;
    Area area = Area::initWithDic(*dic);
    if (!area.areaCode || area.areaCode->trimmed().isEmpty())
        return std::nullopt;
    return area;
}

void writeText(const QString &key, const std::optional<QString> &text)
{
    if (text)
        UserDefaults::setString(key, *text);
    else
        UserDefaults::remove(key);
}

} // namespace

std::optional<Area> CoreManager::queryLastArea()
{
    return readArea(KEY_LASTAREA);
}

void CoreManager::addLastArea(const Area &area)
{
    UserDefaults::setDictionary(KEY_LASTAREA, area.area2Dic());
}

std::optional<Area> CoreManager::queryCurrentArea()
{
    return readArea(KEY_CURRENTAREA);
}

void CoreManager::addCurrentArea(const Area &area)
{
    UserDefaults::setDictionary(KEY_CURRENTAREA, area.area2Dic());
}

bool CoreManager::videoHighMode()
{
    return UserDefaults::boolean(KEY_STREAMING_TYPE).value_or(true);
}

void CoreManager::setVideoHighMode(bool high)
{
    UserDefaults::setBoolean(KEY_STREAMING_TYPE, high);
}

QString CoreManager::newTimeStampId()
{
    const QString id = UITools::myDate(QStringLiteral("yyyyMMddHHmmssSSS"), 0);
    UserDefaults::setString(KEY_LASTTIMESTAMPID, id);
    return id;
}

CoreManager::Text CoreManager::lastTimeStampId()
{
    return UserDefaults::string(KEY_LASTTIMESTAMPID);
}

CoreManager::Text CoreManager::getLastStreet()
{
    return UserDefaults::string(KEY_LASTSTREET);
}

void CoreManager::addLastStreet(const Text &street)
{
    writeText(KEY_LASTSTREET, street);
}

bool CoreManager::noAllowAlert()
{
    return UserDefaults::boolean(KEY_ALERTALLOW).value_or(false);
}

void CoreManager::setNoAllowAlert(bool noAlert)
{
    UserDefaults::setBoolean(KEY_ALERTALLOW, noAlert);
}

CoreManager::Text CoreManager::getLastUserName()
{
    return UserDefaults::string(KEY_LASTUSERNAME);
}

void CoreManager::setLastUserName(const Text &userName)
{
    writeText(KEY_LASTUSERNAME, userName);
}

CoreManager::Text CoreManager::getLastPassword()
{
    return platform::SecureStore::shared()->read(kMemberPasswordEntry);
}

bool CoreManager::setLastPassword(const Text &password, platform::Error *error)
{
    const auto store = platform::SecureStore::shared();
    if (!password)
        return store->remove(kMemberPasswordEntry, error);
    if (store->write(kMemberPasswordEntry, *password, error))
        return true;
    // An older password must not outlive the one the user has just typed.
    store->remove(kMemberPasswordEntry);
    return false;
}

void CoreManager::loadLastPassword(QObject *context, std::function<void(const Text &)> done)
{
    platform::SecureStore::shared()->readAsync(
        kMemberPasswordEntry, [done](const platform::SecureStore::Answer &answer) { done(answer.secret); }, context);
}

void CoreManager::storeLastPassword(const QString &password, QObject *context, std::function<void(bool)> done)
{
    const auto store = platform::SecureStore::shared();
    const bool guarded = context != nullptr;
    const QPointer<QObject> guard(context);
    // Only a weak hold: the answer's callback may be let go on the store's own
    // thread, which must never be the one that ends the store.
    const std::weak_ptr<platform::SecureStore> weakStore = store;
    store->writeAsync(kMemberPasswordEntry, password,
                      [weakStore, done, guarded, guard](const platform::SecureStore::Answer &answer) {
                          // An older password must not outlive the one the user has just typed.
                          if (!answer.ok)
                              if (const auto current = weakStore.lock())
                                  current->removeAsync(kMemberPasswordEntry, nullptr);
                          if (done && (!guarded || guard))
                              done(answer.ok);
                      });
}

void CoreManager::forgetLastPassword()
{
    platform::SecureStore::shared()->removeAsync(kMemberPasswordEntry, nullptr);
}

bool CoreManager::isAllowMember()
{
    return UserDefaults::boolean(KEY_ALLOWMEMBER).value_or(false);
}

void CoreManager::setAllowMember(bool allow)
{
    UserDefaults::setBoolean(KEY_ALLOWMEMBER, allow);
}

std::optional<Area> CoreManager::getLastLoginArea()
{
    const auto code = UserDefaults::string(KEY_LASTLOGINAREA);
    if (!code)
        return std::nullopt;
    return queryAreaByAreaCode(code);
}

void CoreManager::addLastLoginArea(const Area &area)
{
    writeText(KEY_LASTLOGINAREA, area.areaCode);
}

std::optional<GeoPosition> CoreManager::queryLastLocation()
{
    return LastLocation::queryLastLocation();
}

void CoreManager::addLastLocation(const GeoPosition &position)
{
    LastLocation::addLastLocation(position);
}
