/*
 * Builds a Version from a server reply, using a table that pairs each reply key with the member it
 * fills. It also turns the release notes' "#" separators into line breaks.
 */
#include "core/entity/Version.h"

#include "core/utils/FieldTable.h"

namespace {
const TextField<Version> kFields[] = {
    {"clientName", &Version::clientName},
    {"filePath", &Version::filePath},
    {"forceVersion", &Version::forceVersion},
    {"keyName", &Version::keyName},
    {"memo", &Version::memo},
    {"nversion", &Version::nversion},
    {"sversion", &Version::sversion},
};
} // namespace

Version Version::dic2Object(const QJsonObject &dic)
{
    Version v;
    readReplyFieldsWithDates(v, kFields, dic);
    return v;
}

Version::Text Version::fontMemo() const
{
    // Unset notes stay unset rather than becoming an empty text.
    if (!memo)
        return std::nullopt;
    // A copy is edited, so memo keeps its "#" form; "a#b" gives "a", a line break, "b".
    QString text = *memo;
    return text.replace(QLatin1Char('#'), QLatin1Char('\n'));
}
