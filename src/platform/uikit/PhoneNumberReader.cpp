/*
 * Turns free text into a number to dial, using libphonenumber and parsing relative to homeRegion.
 * Text that fails to parse or is not a valid number gives nothing. Numbers of another region come
 * back in E.164; home numbers come back as national digits only.
 */
#include "platform/uikit/AddressBook.h"

#include <phonenumbers/phonenumberutil.h>

namespace platform {

std::optional<QString> readPhoneNumber(const QString &text, const QString &homeRegion)
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util->Parse(text.toStdString(), homeRegion.toStdString(), &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    if (!util->IsValidNumber(number))
        return std::nullopt;
    std::string region;
    util->GetRegionCodeForNumber(number, &region);
    std::string formatted;
    // A number whose region differs from home is returned in E.164, with the country code and a
    // leading plus, so it can be dialled from home.
    if (QString::fromStdString(region) != homeRegion) {
        util->Format(number, PhoneNumberUtil::E164, &formatted);
        return QString::fromStdString(formatted);
    }
    // The digits dialled at home: trunk prefix and area code included.
    util->Format(number, PhoneNumberUtil::NATIONAL, &formatted);
    QString digits;
    // The national format may hold spaces, dashes or brackets; only the digits are kept, the trunk
    // prefix among them.
    for (const QChar c : QString::fromStdString(formatted))
        if (c.isDigit())
            digits.append(c);
    return digits;
}

} // namespace platform
