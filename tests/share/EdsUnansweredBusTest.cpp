// The contact picker on session buses that offer no address book after all:
// one whose source registry has no book (Evolution Data Server's libraries and
// schemas installed, its daemons not), and one where the registry's and the
// address books' names are owned by a service that takes every call and
// answers none. Either way the picker falls back to the vCard folder, and the
// main thread never waits on the bus.
// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <gio/gio.h>

#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using platform::ABPeoplePickerNavigationController;
using testsupport::waitUntil;
using testsupport::writeFile;

namespace {

// Owns the names on the bus and lets every call to them go unanswered.
class UnansweringService {
public:
    UnansweringService(const QString &address, const QStringList &names)
    {
        GError *error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.toUtf8().constData(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) {
            g_clear_error(&error);
            return;
        }
        // Runs on GDBus's own thread, before any reply could be made.
        g_dbus_connection_add_filter(connection_, &UnansweringService::swallow, this, nullptr);
        for (const QString &name : names) {
            constexpr guint32 kDoNotQueue = 4;
            GVariant *reply = g_dbus_connection_call_sync(
                connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", name.toUtf8().constData(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
            owned_ += reply ? 1 : 0;
            if (reply)
                g_variant_unref(reply);
            g_clear_error(&error);
        }
    }
    ~UnansweringService()
    {
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
    }
    UnansweringService(const UnansweringService &) = delete;
    UnansweringService &operator=(const UnansweringService &) = delete;

    int owned() const { return owned_; }
    int callsTaken() const { return calls_; }

private:
    static GDBusMessage *swallow(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer self)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            ++static_cast<UnansweringService *>(self)->calls_;
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection *connection_ = nullptr;
    int owned_ = 0;
    std::atomic<int> calls_{0};
};

// One bus for the whole suite: the process's shared connection to it outlives
// each test, and must not outlive its bus.
class EdsUnansweredBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new QTemporaryDir;
        bus = new testsupport::PrivateSessionBus(busWithoutServices());
        // The process's shared connection, held until the bus goes: it would
        // end the process when the bus goes away at the end.
        sessionBus = bus->address.isEmpty() ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (sessionBus)
            g_dbus_connection_set_exit_on_close(sessionBus, FALSE);
    }
    static void TearDownTestSuite()
    {
        delete bus;
        if (sessionBus)
            g_object_unref(sessionBus);
        delete home;
    }

    void SetUp() override
    {
        if (!sessionBus)
            GTEST_SKIP() << "no dbus-daemon to run a session bus";
        if (!QFile::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.evolution-data-server.gschema.xml")))
            GTEST_SKIP() << "Evolution Data Server's schemas are not installed";
        QDir().mkpath(home->filePath(QStringLiteral("cards")));
        ASSERT_TRUE(writeFile(home->filePath(QStringLiteral("cards/friends.vcf")),
                              "BEGIN:VCARD\nVERSION:3.0\nFN:Folder Person\nTEL;TYPE=CELL:13812345678\nEND:VCARD\n"));
        folder.emplace("KELVORA_CONTACTS_DIR", home->filePath(QStringLiteral("cards")));
    }

    // A bus of the desktop's kind that can start no service at all.
    static QString busWithoutServices()
    {
        QDir().mkpath(home->filePath(QStringLiteral("services")));
        const QString config = home->filePath(QStringLiteral("bus.conf"));
        writeFile(config, QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                         "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                                         "<servicedir>%2</servicedir><auth>EXTERNAL</auth>"
                                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                         "</policy></busconfig>\n")
                              .arg(home->path(), home->filePath(QStringLiteral("services")))
                              .toUtf8());
        return config;
    }

    static inline QTemporaryDir *home = nullptr;
    static inline testsupport::PrivateSessionBus *bus = nullptr;
    static inline GDBusConnection *sessionBus = nullptr;
    std::optional<testsupport::ScopedEnv> folder;
};

TEST_F(EdsUnansweredBusTest, ARegistryWithoutBooksLeavesTheVCardFolder)
{
    ABPeoplePickerNavigationController picker;
    ASSERT_TRUE(waitUntil([&] { return picker.isLoaded(); }, 60000));
    ASSERT_EQ(picker.people().size(), 1);
    EXPECT_EQ(picker.people().at(0).compositeName, QStringLiteral("Folder Person"));
}

TEST_F(EdsUnansweredBusTest, AServiceThatNeverAnswersHoldsNeitherTheMainThreadNorThePicker)
{
    UnansweringService silent(bus->address, {QStringLiteral("org.gnome.evolution.dataserver.Sources5"),
                                            QStringLiteral("org.gnome.evolution.dataserver.AddressBook10")});
    ASSERT_EQ(silent.owned(), 2);

    ABPeoplePickerNavigationController picker;
    picker.view();
    EXPECT_FALSE(picker.isLoaded());
    // The registry has asked the silent service, and the main thread still
    // handles events while that call waits.
    ASSERT_TRUE(waitUntil([&] { return silent.callsTaken() > 0; }, 60000));
    bool eventWhileAsking = false;
    QTimer::singleShot(0, &picker, [&] { eventWhileAsking = !picker.isLoaded(); });
    ASSERT_TRUE(waitUntil([&] { return picker.isLoaded(); }, 120000));
    EXPECT_TRUE(eventWhileAsking);

    // Given up on the bus: the folder's cards are the address book.
    ASSERT_EQ(picker.people().size(), 1);
    EXPECT_EQ(picker.people().at(0).compositeName, QStringLiteral("Folder Person"));
}

} // namespace
