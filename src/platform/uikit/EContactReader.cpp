// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <libebook/libebook.h>

#include "platform/uikit/AddressBook.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/EContactReaderBounds.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// What the platform shows as the person's name: the formatted name, else the
// structured name, else the organisation.
QString compositeName(EContact *contact)
{
    QString name = fromUtf8(static_cast<const char *>(e_contact_get_const(contact, E_CONTACT_FULL_NAME)));
    if (!name.isEmpty())
        return name;
    if (auto *structured = static_cast<EContactName *>(e_contact_get(contact, E_CONTACT_NAME))) {
        char *text = e_contact_name_to_string(structured);
        name = fromUtf8(text);
        g_free(text);
        e_contact_name_free(structured);
        if (!name.isEmpty())
            return name;
    }
    return fromUtf8(static_cast<const char *>(e_contact_get_const(contact, E_CONTACT_ORG)));
}

QString phoneLabel(EVCardAttribute *attribute)
{
    if (e_vcard_attribute_has_type(attribute, "CELL"))
        return kABPersonPhoneMobileLabel;
    if (e_vcard_attribute_has_type(attribute, "HOME"))
        return QStringLiteral("_$!<Home>!$_");
    if (e_vcard_attribute_has_type(attribute, "WORK"))
        return QStringLiteral("_$!<Work>!$_");
    return QStringLiteral("_$!<Other>!$_");
}

ABPerson personOf(EContact *contact)
{
    ABPerson person;
    person.compositeName = compositeName(contact);
    GList *attributes = e_contact_get_attributes(contact, E_CONTACT_TEL);
    for (GList *it = attributes; it; it = it->next) {
        auto *attribute = static_cast<EVCardAttribute *>(it->data);
        char *value = e_vcard_attribute_get_value(attribute);
        const QString number = fromUtf8(value);
        g_free(value);
        if (!number.isEmpty())
            person.phones.append({phoneLabel(attribute), number});
    }
    g_list_free_full(attributes, reinterpret_cast<GDestroyNotify>(e_vcard_attribute_free));
    return person;
}

// The records of a vCard file: each from its BEGIN:VCARD line to the matching
// END:VCARD line. EContact reads one record at a time.
QList<QByteArray> records(const QByteArray &bytes)
{
    QList<QByteArray> found;
    QByteArray current;
    int depth = 0;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed().toUpper();
        if (line == "BEGIN:VCARD")
            ++depth;
        if (depth > 0)
            current += rawLine + '\n';
        if (line == "END:VCARD" && depth > 0 && --depth == 0) {
            found.append(current);
            current.clear();
        }
    }
    return found;
}

// Cancels its GCancellable when the time is up, unless it was destroyed
// before: every call to the session bus that takes it then gives up, whether
// or not the other side ever answers.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : watcher_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; }))
                  g_cancellable_cancel(cancellable_);
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    GCancellable *cancellable() const { return cancellable_; }

private:
    GCancellable *cancellable_ = g_cancellable_new();
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};

} // namespace

QList<ABPerson> readVCards(const QByteArray &bytes)
{
    vcard::routeLibraryLog();
    QList<ABPerson> people;
    int tooLarge = 0;
    int notText = 0;
    int notCardLines = 0;
    int late = 0;
    QElapsedTimer reading;
    reading.start();
    for (const QByteArray &record : records(bytes)) {
        if (reading.elapsed() > vcard::kReadBudgetMs) {
            ++late;
            continue;
        }
        switch (vcard::screen(record)) {
        case vcard::Verdict::TooLarge: ++tooLarge; continue;
        case vcard::Verdict::NotText: ++notText; continue;
        case vcard::Verdict::NotCardLines: ++notCardLines; continue;
        case vcard::Verdict::Card: break;
        }
        // EContact takes UTF-8; a card in a legacy charset is read as Latin-1
        // rather than dropped.
        const QByteArray text = g_utf8_validate(record.constData(), record.size(), nullptr)
                                    ? record
                                    : QString::fromLatin1(record).toUtf8();
        EContact *contact = e_contact_new_from_vcard(text.constData());
        if (!contact)
            continue;
        ABPerson person = personOf(contact);
        g_object_unref(contact);
        if (!person.compositeName.isEmpty() || !person.phones.isEmpty())
            people.append(person);
    }
    if (tooLarge > 0)
        Log::write(QStringLiteral("%1 vCard records larger than %2 KB were skipped")
                       .arg(tooLarge)
                       .arg(vcard::kMaxCardBytes / 1024));
    if (notText > 0)
        Log::write(QStringLiteral("%1 vCard records that are not text were skipped").arg(notText));
    if (notCardLines > 0)
        Log::write(QStringLiteral("%1 vCard records with lines that are no vCard lines were skipped").arg(notCardLines));
    if (late > 0)
        Log::write(QStringLiteral("%1 vCard records were skipped: reading took longer than %2 s")
                       .arg(late)
                       .arg(vcard::kReadBudgetMs / 1000));
    return people;
}

std::optional<QList<ABPerson>> readEdsAddressBooks()
{
    vcard::routeLibraryLog();
    // A bus or a service that takes the calls and never answers them costs
    // this long, after which the session counts as offering no address book.
    constexpr std::chrono::seconds kDeadline{10};
    const Deadline deadline(kDeadline);
    GCancellable *cancellable = deadline.cancellable();
    GError *error = nullptr;
    // No session bus, or no source registry on it: the session offers no address book.
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    g_object_unref(bus);
    // The registry needs its settings schema; without it GLib would end the process.
    GSettingsSchemaSource *schemas = g_settings_schema_source_get_default();
    GSettingsSchema *schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.evolution-data-server", TRUE) : nullptr;
    if (!schema)
        return std::nullopt;
    g_settings_schema_unref(schema);
    ESourceRegistry *registry = e_source_registry_new_sync(cancellable, &error);
    if (!registry) {
        Log::write(QStringLiteral("No address-book registry: %1").arg(QString::fromUtf8(error->message)));
        g_clear_error(&error);
        return std::nullopt;
    }
    GList *sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    // A registry without books (its daemon not installed, say) is no address
    // book of the session's.
    if (!sources) {
        g_object_unref(registry);
        return std::nullopt;
    }
    QList<ABPerson> people;
    EBookQuery *everyone = e_book_query_any_field_contains("");
    char *sexp = e_book_query_to_string(everyone);
    for (GList *it = sources; it; it = it->next) {
        auto *source = static_cast<ESource *>(it->data);
        // Opened without waiting for the book to be "connected" (a remote book
        // then answers from its cache; a local one may never report it). A book
        // that cannot be opened is left out; the others still count.
        constexpr guint32 kDoNotWaitForConnected = guint32(-1);
        EClient *client = e_book_client_connect_sync(source, kDoNotWaitForConnected, cancellable, &error);
        if (!client) {
            Log::write(QStringLiteral("Address book %1 not opened: %2")
                           .arg(QString::fromUtf8(e_source_get_display_name(source)), QString::fromUtf8(error->message)));
            g_clear_error(&error);
            continue;
        }
        GSList *contacts = nullptr;
        if (e_book_client_get_contacts_sync(E_BOOK_CLIENT(client), sexp, &contacts, cancellable, &error)) {
            for (GSList *c = contacts; c; c = c->next) {
                ABPerson person = personOf(E_CONTACT(c->data));
                if (!person.compositeName.isEmpty() || !person.phones.isEmpty())
                    people.append(person);
            }
            g_slist_free_full(contacts, g_object_unref);
        } else {
            Log::write(QStringLiteral("Address book %1 not read: %2")
                           .arg(QString::fromUtf8(e_source_get_display_name(source)), QString::fromUtf8(error->message)));
            g_clear_error(&error);
        }
        g_object_unref(client);
    }
    g_list_free_full(sources, g_object_unref);
    g_free(sexp);
    e_book_query_unref(everyone);
    g_object_unref(registry);
    return people;
}

} // namespace platform
