// The address book's vCard files and the phone.values read from their
// entries: both come from files the user was sent or synced from elsewhere.
#include "platform/uikit/AddressBook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const platform::ABPerson &person : platform::readVCards(bytes))
        for (const auto &phone : person.phones)
            (void)platform::readPhoneNumber(phone.value);
    // The raw text as one entry too, as a number typed or pasted in.
    (void)platform::readPhoneNumber(QString::fromUtf8(bytes.left(256)));
    return 0;
}
