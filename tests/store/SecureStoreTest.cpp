#include "platform/foundation/KeychainSecureStore.h"
#include "platform/foundation/SecureStore.h"
#include "support/TempDocuments.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

using platform::Error;
using platform::KeychainSecureStore;
using platform::MemorySecureStore;

namespace {

// True when some file below the folder holds the text.
bool someFileHolds(const QString &folder, const QByteArray &text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

// With no secret service on the bus (the normal case of a headless machine) the
// real store must say so, keep nothing and leave no clear-text copy behind.
class KeychainWithoutServiceTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("KELVORA_REAL_SECRET_SERVICE"))
            GTEST_SKIP() << "a secret service runs for this run";
        // A bus address where nothing listens: no service can answer.
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + documents.filePath("no-bus")).toLocal8Bit());
    }
};

TEST_F(KeychainWithoutServiceTest, NothingIsRememberedAndTheCallerIsTold)
{
    KeychainSecureStore store(QStringLiteral("com.kelvora.client.test"), 5000);
    const QString secret = QStringLiteral("pw-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    Error error;
    EXPECT_FALSE(store.write(QStringLiteral("member"), secret, &error));
    EXPECT_EQ(error.domain, platform::kSecureStoreErrorDomain);
    EXPECT_FALSE(error.localizedDescription().isEmpty());

    Error readError;
    EXPECT_EQ(store.read(QStringLiteral("member"), &readError), std::nullopt);
    EXPECT_EQ(readError.domain, platform::kSecureStoreErrorDomain) << "a store that cannot answer says so";

    EXPECT_FALSE(someFileHolds(documents.path(), secret.toUtf8()));
    EXPECT_FALSE(someFileHolds(QDir::homePath() + "/.config", secret.toUtf8()))
        << "QtKeychain's clear-text fallback must stay off";
}

// Run only under a private session bus with a secret service (see CMakeLists.txt).
TEST(KeychainWithServiceTest, SecretRoundTripsAndIsRemoved)
{
    if (!qEnvironmentVariableIsSet("KELVORA_REAL_SECRET_SERVICE"))
        GTEST_SKIP() << "no secret service for this run";
    KeychainSecureStore store(QStringLiteral("com.kelvora.client.test"), 10000);
    const QString secret = QStringLiteral("密码 & =x ") + QUuid::createUuid().toString();
    const QString second = QStringLiteral("second-") + QUuid::createUuid().toString();

    Error error;
    ASSERT_TRUE(store.write(QStringLiteral("member"), secret, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(store.read(QStringLiteral("member")), secret);
    ASSERT_TRUE(store.write(QStringLiteral("member"), second));
    EXPECT_EQ(store.read(QStringLiteral("member")), second);

    // From another thread, as a screen's background task would ask.
    std::optional<QString> fromWorker;
    QThread *worker = QThread::create([&] { fromWorker = store.read(QStringLiteral("member")); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(fromWorker, second);

    // The service keeps its entries encrypted: no file of the home holds the text.
    const QString home = qEnvironmentVariable("KELVORA_SECRET_HOME");
    EXPECT_FALSE(someFileHolds(home, second.toUtf8()));

    EXPECT_TRUE(store.remove(QStringLiteral("member")));
    Error after;
    EXPECT_EQ(store.read(QStringLiteral("member"), &after), std::nullopt);
    EXPECT_TRUE(after.domain.isEmpty()) << "a missing entry is not a failure";
    EXPECT_TRUE(store.remove(QStringLiteral("member"))) << "removing twice is fine";
}

TEST(MemorySecureStoreTest, BehavesLikeAStoreAndCanPlayNoService)
{
    MemorySecureStore store;
    EXPECT_EQ(store.read("a"), std::nullopt);
    EXPECT_TRUE(store.write("a", "one"));
    EXPECT_EQ(store.read("a"), QStringLiteral("one"));
    EXPECT_TRUE(store.remove("a"));
    EXPECT_EQ(store.read("a"), std::nullopt);

    store.setAvailable(false);
    Error error;
    EXPECT_FALSE(store.write("a", "two", &error));
    EXPECT_EQ(error.code, platform::SecureStoreNoService);
    store.setAvailable(true);
    EXPECT_EQ(store.read("a"), std::nullopt) << "a refused write kept nothing";
}
