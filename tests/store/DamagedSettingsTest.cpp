// A settings file that cannot be read whole, and stored areas without a code:
// the client goes on with what it can read, and keeps what it could not.
#include "StoreFixtures.h"

#include "core/manager/CoreManager.h"
#include "core/recommend/RecommedHelper.h"
#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

using namespace storetest;
using platform::UserDefaults;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of damaged settings files beside the settings file.
QStringList damagedCopies()
{
    const QFileInfo settings(UserDefaults::filePath());
    return settings.dir().entryList({settings.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
}

} // namespace

class DamagedSettingsTest : public testsupport::DocumentsTest {};

TEST_F(DamagedSettingsTest, JunkAtTheHeadIsKeptAsideBeforeAWriteAndNothingStoredIsLost)
{
    // Six settings, a favourite, a history entry and a feedback record.
    CoreManager::addLastArea(area("350100", "福州"));
    CoreManager::addCurrentArea(area("350200", "厦门"));
    CoreManager::setVideoHighMode(false);
    CoreManager::addLastStreet(QStringLiteral("五四路"));
    CoreManager::setLastUserName(QStringLiteral("13800000000"));
    CoreManager::setAllowMember(true);
    Varlo fav = camera("1");
    Varlo seen = camera("2");
    ASSERT_TRUE(CoreManager::addFavVarlo(fav));
    ASSERT_TRUE(CoreManager::addHistoryVarlo(seen));
    RecommendEntity feedback = RecommendEntity::recommendWithMsg(QStringLiteral("画面卡顿"), RecommendTypeOpinion);
    feedback.req_serial = QStringLiteral("S1");
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(feedback));

    const QByteArray good = readAll(UserDefaults::filePath());
    ASSERT_EQ(QSettings(UserDefaults::filePath(), QSettings::IniFormat).childGroups().size(), 6);
    // An unclosed quote at the head: what follows reads as part of it.
    const QByteArray damaged = "\"\x01\xfe junk [\n" + good;
    ASSERT_TRUE(testsupport::writeFile(UserDefaults::filePath(), damaged));

    // The first read meets the damage: the whole file is kept aside at once,
    // and what could not be read has its default.
    EXPECT_TRUE(CoreManager::videoHighMode());
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(UserDefaults::filePath()).dir().filePath(copies.first())), damaged);

    // Writes go on; the file reads whole again, and no more copies are made.
    CoreManager::setNoAllowAlert(true);
    CoreManager::setLastUserName(QStringLiteral("13900000000"));
    EXPECT_TRUE(CoreManager::noAllowAlert());
    EXPECT_EQ(CoreManager::getLastUserName(), QStringLiteral("13900000000"));
    EXPECT_EQ(damagedCopies(), copies);
    EXPECT_LT(QSettings(UserDefaults::filePath(), QSettings::IniFormat).childGroups().size(), 6)
        << "the junk did hide entries from the reader";

    // What the settings file lost is all in the copy, below the junk.
    const QString recovered = documents.filePath(QStringLiteral("recovered.ini"));
    ASSERT_TRUE(testsupport::writeFile(recovered, readAll(QFileInfo(UserDefaults::filePath()).dir().filePath(copies.first()))
                                        .mid(damaged.size() - good.size())));
    EXPECT_EQ(QSettings(recovered, QSettings::IniFormat).childGroups().size(), 6);

    // The database is not the settings file's to lose.
    EXPECT_EQ(CoreManager::queryFavVarloByTypeCode(QStringLiteral("1"), QStringLiteral("350100")).size(), 1);
    EXPECT_EQ(CoreManager::queryHistoryVarlosByTypeCode(QStringLiteral("1"), QStringLiteral("350100")).size(), 1);
    ASSERT_TRUE(RecommedHelper::queryRecommendFromDB().has_value());
    EXPECT_EQ(RecommedHelper::queryRecommendFromDB()->size(), 1);
}

TEST_F(DamagedSettingsTest, AStoredAreaWithoutACodeIsNoArea)
{
    const struct {
        const char *what;
        QVariantMap stored;
    } cases[] = {
        {"no code", {{"areaName", "福州"}, {"areaType", "2"}}},
        {"empty code", {{"areaCode", ""}, {"areaName", "福州"}, {"areaType", "2"}}},
        {"blank code", {{"areaCode", "  "}, {"areaName", "福州"}, {"areaType", "2"}}},
        {"nothing at all", {}},
    };
    for (const auto &c : cases) {
        UserDefaults::setDictionary(QStringLiteral("KEY_LASTAREA"), c.stored);
        UserDefaults::setDictionary(QStringLiteral("KEY_CURRENTAREA"), c.stored);
        EXPECT_FALSE(CoreManager::queryLastArea().has_value()) << c.what;
        EXPECT_FALSE(CoreManager::queryCurrentArea().has_value()) << c.what;
    }
    UserDefaults::setDictionary(QStringLiteral("KEY_LASTAREA"), {{"areaCode", "350100"}});
    ASSERT_TRUE(CoreManager::queryLastArea().has_value());
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350100"));
}
