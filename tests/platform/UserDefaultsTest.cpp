/*
 * Checks that UserDefaults tells an absent key from a stored false or zero, reads each value back
 * only as the type it was stored with, writes its file, and keeps every write made at the same
 * time from several threads.
 */
#include "platform/foundation/UserDefaults.h"
#include "support/TempDocuments.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using platform::UserDefaults;

class UserDefaultsTest : public testsupport::DocumentsTest {};

TEST_F(UserDefaultsTest, AbsentIsNotNoOrZero)
{
    // Before any write, both reads give no value at all rather than false or 0.
    EXPECT_FALSE(UserDefaults::boolean("flag").has_value());
    EXPECT_FALSE(UserDefaults::integer("count").has_value());
    UserDefaults::setBoolean("flag", false);
    UserDefaults::setInteger("count", 0);
    ASSERT_TRUE(UserDefaults::boolean("flag").has_value());
    EXPECT_FALSE(*UserDefaults::boolean("flag"));
    ASSERT_TRUE(UserDefaults::integer("count").has_value());
    EXPECT_EQ(*UserDefaults::integer("count"), 0);
    UserDefaults::remove("flag");
    EXPECT_FALSE(UserDefaults::contains("flag"));
}

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeAcrossReads)
{
    UserDefaults::setString("text", QStringLiteral("350100 福州"));
    // A null QString is stored as a value: it reads back as present and empty.
    UserDefaults::setString("empty", QString());
    UserDefaults::setInteger("tab", 3);
    UserDefaults::setDictionary("area", {{"areaCode", "350100"}, {"count", 12}});

    EXPECT_EQ(UserDefaults::string("text"), QStringLiteral("350100 福州"));
    ASSERT_TRUE(UserDefaults::string("empty").has_value());
    EXPECT_TRUE(UserDefaults::string("empty")->isEmpty());
    EXPECT_EQ(UserDefaults::integer("tab"), 3);
    // Reads are typed: an integer key read as a string gives no value.
    EXPECT_FALSE(UserDefaults::string("tab").has_value()) << "a number is not a text";
    const auto area = UserDefaults::dictionary("area");
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->value("areaCode").toString(), "350100");
    EXPECT_EQ(area->value("count").toInt(), 12);
    EXPECT_TRUE(QFile::exists(UserDefaults::filePath()));
}

TEST_F(UserDefaultsTest, WritesFromManyThreadsAllLand)
{
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each write 25 keys named "k<thread>_<index>", so no two writes share a key
        // and 100 must land.
        threads.append(QThread::create([t] {
            for (int i = 0; i < 25; ++i)
                UserDefaults::setInteger(QStringLiteral("k%1_%2").arg(t).arg(i), i);
        }));
        threads.last()->start();
    }
    // Each thread is waited for before it is deleted, and all of them before any read.
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(UserDefaults::integer(QStringLiteral("k%1_%2").arg(t).arg(i)), i);
}
