// The address book of Evolution Data Server: a registry and an address-book
// factory started by a private session bus, with their folders in a temporary
// home, so the machine's own address books are never read or touched.
// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <libebook/libebook.h>

#include "platform/uikit/AddressBook.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using platform::ABPerson;
using platform::kABPersonPhoneMobileLabel;

namespace {

// Asks the client library not to wait for a book's "connected" state, which a
// local book without a network may never reach.
constexpr guint32 kDoNotWait = guint32(-1);

// Adds the vCards to the session's built-in address book.
void addToBuiltinBook(const QList<QByteArray> &cards)
{
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    ESource *source = e_source_registry_ref_builtin_address_book(registry);
    ASSERT_TRUE(source);
    EClient *client = e_book_client_connect_sync(source, kDoNotWait, nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    for (const QByteArray &card : cards) {
        EContact *contact = e_contact_new_from_vcard(card.constData());
        EXPECT_TRUE(e_book_client_add_contact_sync(E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                                   nullptr, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(contact);
    }
    g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
}

TEST(EdsAddressBookTest, TheSessionsAddressBookComesBeforeTheVCardFolder)
{
    if (!QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.gnome.evolution.dataserver.Sources5.service")))
        GTEST_SKIP() << "Evolution Data Server is not installed";

    QTemporaryDir home;
    testsupport::ScopedEnv data("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")));
    testsupport::ScopedEnv settings("GSETTINGS_BACKEND", QStringLiteral("memory"));
    // A vCard folder that the session's book takes the place of.
    QDir().mkpath(home.filePath(QStringLiteral("cards")));
    QFile cards(home.filePath(QStringLiteral("cards/other.vcf")));
    ASSERT_TRUE(cards.open(QIODevice::WriteOnly));
    cards.write("BEGIN:VCARD\nVERSION:3.0\nFN:Folder Person\nEND:VCARD\n");
    cards.close();
    testsupport::ScopedEnv folder("KELVORA_CONTACTS_DIR", home.filePath(QStringLiteral("cards")));

    // Without a bus the folder is the address book.
    {
        testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")));
        ASSERT_EQ(platform::AddressBook::people().size(), 1);
    }

    auto bus = std::make_unique<testsupport::PrivateSessionBus>();
    if (bus->address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a session bus";
    addToBuiltinBook({"BEGIN:VCARD\nVERSION:3.0\nFN:王五\nTEL;TYPE=WORK:0591-87654321\n"
                      "TEL;TYPE=CELL:+86 137 0000 2222\nEND:VCARD\n",
                      "BEGIN:VCARD\nVERSION:3.0\nFN:赵六\nEND:VCARD\n"});

    QList<ABPerson> people = platform::AddressBook::people();
    std::sort(people.begin(), people.end(),
              [](const ABPerson &a, const ABPerson &b) { return a.compositeName < b.compositeName; });
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people.at(0).compositeName, QStringLiteral("王五"));
    ASSERT_EQ(people.at(0).phones.size(), 2);
    EXPECT_EQ(people.at(0).phones.at(1).label, kABPersonPhoneMobileLabel);
    EXPECT_EQ(people.at(0).phones.at(1).value, QStringLiteral("+86 137 0000 2222"));
    EXPECT_EQ(people.at(1).compositeName, QStringLiteral("赵六"));
    EXPECT_TRUE(people.at(1).phones.isEmpty());
}

} // namespace
