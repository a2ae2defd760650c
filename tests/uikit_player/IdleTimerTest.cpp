/*
 * Checks that disabling the idle timer inhibits a screen saver reached over a private session bus,
 * and that enabling it again gives the inhibition back with the returned cookie. A fake service on
 * that bus records each call, and the test compares the record in order, including an inhibition
 * granted only after the timer was re-enabled.
 */
#include "platform/uikit/IdleTimer.h"

#include "support/PrivateSessionBus.h"
#include "support/TempDocuments.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

using platform::IdleTimer;

namespace {

// The desktop's screen saver as seen over the session bus: it hands out a
// cookie per inhibition and takes it back.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    // Inhibit pre-increments, so the first cookie handed out is 42 and the second 43, the values
    // the UnInhibit checks expect.
    uint nextCookie = 41;
public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1").arg(application);
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

} // namespace

TEST(IdleTimerTest, HoldsOffTheDesktopScreenSaverWhileDisabled)
{
    testsupport::PrivateSessionBus bus;
    // Without a dbus-daemon there is no bus address, and the test is skipped rather than failed.
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a session bus";
    // The fake is served on its own named connection; the same name closes it at the end.
    QDBusConnection saverBus = QDBusConnection::connectToBus(bus.address, QStringLiteral("screensaver"));
    ASSERT_TRUE(saverBus.isConnected());
    FakeScreenSaver saver;
    ASSERT_TRUE(saverBus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(saverBus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    EXPECT_FALSE(IdleTimer::isDisabled());
    IdleTimer::setDisabled(true);
    EXPECT_TRUE(IdleTimer::isDisabled());
    // The inhibition is requested asynchronously, so the test polls for it rather than checking at
    // once.
    ASSERT_TRUE(testsupport::waitUntil([] { return IdleTimer::isScreenSaverInhibited(); }));
    IdleTimer::setDisabled(true);  // already held: no second inhibition
    IdleTimer::setDisabled(false);
    EXPECT_FALSE(IdleTimer::isDisabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return saver.calls.size() == 2; }));
    EXPECT_EQ(saver.calls, (QStringList{"Inhibit Kelvora", "UnInhibit 42"}));
    EXPECT_FALSE(IdleTimer::isScreenSaverInhibited());

    // Enabled again before the saver answered: the inhibition is given back.
    IdleTimer::setDisabled(true);
    // Re-enabled straight away, so cookie 43, arriving later, must still be handed back.
    IdleTimer::setDisabled(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return saver.calls.size() == 4; }));
    EXPECT_EQ(saver.calls.mid(2), (QStringList{"Inhibit Kelvora", "UnInhibit 43"}));
    EXPECT_FALSE(IdleTimer::isScreenSaverInhibited());
    QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
}

#include "IdleTimerTest.moc"
