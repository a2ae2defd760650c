// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <libebook-contacts/libebook-contacts.h>

#include "platform/uikit/AddressBook.h"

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

} // namespace

QList<ABPerson> readVCards(const QByteArray &bytes)
{
    QList<ABPerson> people;
    for (const QByteArray &record : records(bytes)) {
        // EContact takes text; a record that is not UTF-8 is read as Latin-1
        // rather than dropped.
        QByteArray text = record;
        if (!g_utf8_validate(text.constData(), text.size(), nullptr))
            text = QString::fromLatin1(record).toUtf8();
        EContact *contact = e_contact_new_from_vcard(text.constData());
        if (!contact)
            continue;
        ABPerson person = personOf(contact);
        g_object_unref(contact);
        if (!person.compositeName.isEmpty() || !person.phones.isEmpty())
            people.append(person);
    }
    return people;
}

} // namespace platform
