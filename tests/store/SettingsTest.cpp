/*
 * Checks the settings that CoreManager reads and writes: the defaults, booleans, areas, request
 * ids, texts, the login area and the password. Each test gets a fresh documents folder from
 * DocumentsTest and an in-memory secure store. SetUp installs that store as the shared one, and
 * TearDown removes it and puts back the real clock. Several tests write raw entries or plain
 * strings under a key, then expect a malformed or mistyped value to read as the key's default or
 * as absent.
 */
#include "StoreFixtures.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/foundation/SecureStore.h"
#include "platform/foundation/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace storetest;

class SettingsTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        // An in-memory store keeps password tests off any real secret service, and its
        // setAvailable lets a test make it unreachable.
        secrets = std::make_shared<platform::MemorySecureStore>();
        platform::SecureStore::setShared(secrets);
    }
    void TearDown() override
    {
        platform::SecureStore::setShared(nullptr);
        // An empty function clears any fixed clock that a test set, so later tests get real times.
        UITools::setClock({});
    }
    QByteArray settingsFile() const
    {
        // This gives the raw bytes of the settings file, so tests can check what was written to
        // disk; it is empty when the file cannot be opened.
        QFile file(platform::UserDefaults::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::shared_ptr<platform::MemorySecureStore> secrets;
};

TEST_F(SettingsTest, FreshInstallationReadsTheDefaults)
{
    EXPECT_FALSE(CoreManager::queryLastArea().has_value()) << "no city chosen yet";
    EXPECT_FALSE(CoreManager::queryCurrentArea().has_value());
    EXPECT_TRUE(CoreManager::videoHighMode());
    EXPECT_FALSE(CoreManager::noAllowAlert());
    EXPECT_FALSE(CoreManager::isAllowMember());
    EXPECT_EQ(CoreManager::lastTimeStampId(), std::nullopt);
    EXPECT_EQ(CoreManager::getLastStreet(), std::nullopt);
    EXPECT_EQ(CoreManager::getLastUserName(), std::nullopt);
    EXPECT_EQ(CoreManager::getLastPassword(), std::nullopt);
    EXPECT_FALSE(CoreManager::getLastLoginArea().has_value());
    EXPECT_FALSE(CoreManager::queryLastLocation().has_value());
}

// An explicit NO (or YES) is a stored value, not the absent one.
TEST_F(SettingsTest, BooleansKeepExplicitValues)
{
    struct Case {
        const char *name;
        void (*set)(bool);
        bool (*get)();
    };
    const Case cases[] = {
        {"videoHighMode", &CoreManager::setVideoHighMode, &CoreManager::videoHighMode},
        {"noAllowAlert", &CoreManager::setNoAllowAlert, &CoreManager::noAllowAlert},
        {"isAllowMember", &CoreManager::setAllowMember, &CoreManager::isAllowMember},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // videoHighMode defaults to true, so writing false first proves an explicit false is
        // stored and read back. The final false shows a later false overrides an earlier true.
        for (bool value : {false, true, false}) {
            c.set(value);
            EXPECT_EQ(c.get(), value);
        }
    }
}

// A damaged entry under a boolean key reads as the key's default, not as NO.
TEST_F(SettingsTest, MalformedBooleansReadAsTheirDefaults)
{
    for (const char *stored : {"abc", ""}) {
        SCOPED_TRACE(stored);
        {
            // The entries are written straight into the INI file as a group per key with type and
            // value. The inner scope destroys this QSettings so it writes them out before
            // CoreManager reads.
            QSettings raw(platform::UserDefaults::filePath(), QSettings::IniFormat);
            for (const char *key : {"KEY_STREAMING_TYPE", "KEY_ALERTALLOW"}) {
                raw.beginGroup(key);
                raw.setValue("type", "boolean");
                raw.setValue("value", stored);
                raw.endGroup();
            }
        }
        // These are the defaults: videoHighMode true and noAllowAlert false, whatever the damaged
        // entry holds.
        EXPECT_TRUE(CoreManager::videoHighMode());
        EXPECT_FALSE(CoreManager::noAllowAlert());
        // A text where a boolean belongs.
        platform::UserDefaults::setString("KEY_STREAMING_TYPE", stored);
        EXPECT_TRUE(CoreManager::videoHighMode());
    }
    const struct {
        const char *text;
        std::optional<bool> value;
    } texts[] = {{"yes", true}, {"NO", false}, {"true", true}, {"0", false}, {"12", true}, {"abc", std::nullopt}};
    for (const auto &t : texts) {
        platform::UserDefaults::setString("KEY_STREAMING_TYPE", t.text);
        EXPECT_EQ(platform::UserDefaults::boolean("KEY_STREAMING_TYPE"), t.value) << t.text;
    }
}

TEST_F(SettingsTest, AreasRoundTripThroughTheSettings)
{
    // The helper takes the type before the order, so "2" becomes areaType and "3" becomes
    // areaOrder, as the checks below expect.
    Area chosen = area("350100", "福州", "350000", "2", "3");
    chosen.latitiude = QStringLiteral("26.07");
    chosen.count = 12;
    CoreManager::addLastArea(chosen);
    CoreManager::addCurrentArea(area("350200", "厦门"));

    const auto last = CoreManager::queryLastArea();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->areaCode, QStringLiteral("350100"));
    EXPECT_EQ(last->areaName, QStringLiteral("福州"));
    EXPECT_EQ(last->parentCode, QStringLiteral("350000"));
    EXPECT_EQ(last->areaOrder, QStringLiteral("3"));
    EXPECT_EQ(last->areaType, QStringLiteral("2"));
    // Latitude and count are not written, so they come back empty and 0 although they were set to
    // "26.07" and 12.
    EXPECT_EQ(last->latitiude, QString()) << "coordinates are not kept";
    EXPECT_EQ(last->count, 0);
    EXPECT_EQ(CoreManager::queryCurrentArea()->areaCode, QStringLiteral("350200"));

    // A value of another kind under the key reads as absent.
    platform::UserDefaults::setString(QStringLiteral("KEY_LASTAREA"), QStringLiteral("350100"));
    EXPECT_FALSE(CoreManager::queryLastArea().has_value());
}

TEST_F(SettingsTest, RequestIdsAreMillisecondTimesAndTheLastIsKept)
{
    // The fixed clock reads 2026-03-04 05:06:07.089, so the id has year, month, day, hour, minute,
    // second and milliseconds in 17 digits: "20260304050607089".
    QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    UITools::setClock([&now] { return now; });
    EXPECT_EQ(CoreManager::newTimeStampId(), QStringLiteral("20260304050607089"));
    // One millisecond later the last three digits go from 089 to 090.
    now = now.addMSecs(1);
    const QString second = CoreManager::newTimeStampId();
    EXPECT_EQ(second, QStringLiteral("20260304050607090"));
    EXPECT_EQ(CoreManager::lastTimeStampId(), second);

    UITools::setClock({});
    // With the real clock the id must still be exactly 17 digits.
    const QString real = CoreManager::newTimeStampId();
    EXPECT_EQ(real.size(), 17);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{17}$")).match(real).hasMatch());
}

TEST_F(SettingsTest, TextsAreStoredUnchanged)
{
    CoreManager::addLastStreet(QStringLiteral("五一路 & =x"));
    // An empty name is stored as a value; passing nullopt later removes it.
    CoreManager::setLastUserName(QStringLiteral(""));
    EXPECT_EQ(CoreManager::getLastStreet(), QStringLiteral("五一路 & =x"));
    EXPECT_EQ(CoreManager::getLastUserName(), QString()) << "an empty name is not an absent one";
    CoreManager::setLastUserName(std::nullopt);
    EXPECT_EQ(CoreManager::getLastUserName(), std::nullopt);
}

TEST_F(SettingsTest, LoginAreaIsLookedUpInTheAreaTable)
{
    CoreManager::addLastLoginArea(area("350100", "福州"));
    // The stored login area is looked up by its code in the area table. Until addAreas puts 350100
    // there it reads as absent, and afterwards the name comes from the table ("福州市"), not from
    // what was stored.
    EXPECT_FALSE(CoreManager::getLastLoginArea().has_value()) << "the table does not hold it yet";
    ASSERT_TRUE(DBHelper::addAreas({area("350100", "福州市")}));
    const auto login = CoreManager::getLastLoginArea();
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->areaName, QStringLiteral("福州市"));
}

TEST_F(SettingsTest, PasswordLivesInTheSecretStoreOnly)
{
    const QString password = QStringLiteral("s3cret-&-密码");
    CoreManager::setLastUserName(QStringLiteral("member"));
    ASSERT_TRUE(CoreManager::setLastPassword(password));
    EXPECT_EQ(CoreManager::getLastPassword(), password);
    // The password must not appear in the settings file.
    EXPECT_FALSE(settingsFile().contains(password.toUtf8()));
    // The user name was written, so the file exists; without this check the test above could pass
    // on a missing file.
    EXPECT_FALSE(settingsFile().isEmpty());

    ASSERT_TRUE(CoreManager::setLastPassword(std::nullopt));
    EXPECT_EQ(CoreManager::getLastPassword(), std::nullopt);
}

TEST_F(SettingsTest, WithoutASecretServiceThePasswordIsNotRememberedAndTheCallerKnows)
{
    ASSERT_TRUE(CoreManager::setLastPassword(QStringLiteral("older")));
    // With the store unreachable, the set fails and reports the secure store's error domain. The
    // read gives none, and "newer" reaches neither store nor file.
    secrets->setAvailable(false);
    platform::Error error;
    EXPECT_FALSE(CoreManager::setLastPassword(QStringLiteral("newer"), &error));
    EXPECT_EQ(error.domain, platform::kSecureStoreErrorDomain);
    EXPECT_EQ(CoreManager::getLastPassword(), std::nullopt);
    EXPECT_FALSE(settingsFile().contains("newer"));

    secrets->setAvailable(true);
    // Once the store is back, the earlier password is still there.
    EXPECT_EQ(CoreManager::getLastPassword(), QStringLiteral("older"))
        << "the store that could not be reached kept what it had";
}
