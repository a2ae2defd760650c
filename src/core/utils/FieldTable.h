#pragma once

#include "core/utils/ReplyValue.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <optional>

// A record's text fields by name. A record read from a reply object or a
// stored row field by field lists its fields in one such table and reads them
// with one of the calls below, so a new field is one line of its table.
template <class Record>
struct TextField {
    const char *name;
    std::optional<QString> Record::*field;
};

// Sets each field of the table to what `read` gives for its name.
template <class Record, class Fields, class Read>
void readFields(Record &record, const Fields &fields, Read read)
{
    for (const TextField<Record> &f : fields)
        record.*f.field = read(f.name);
}

// The fields of a reply object by the records' rule (textOrNumber).
template <class Record, class Fields>
void readReplyFields(Record &record, const Fields &fields, const QJsonObject &object)
{
    readFields(record, fields, [&](const char *name) { return textOrNumber(object.value(QLatin1StringView(name))); });
}

// The fields of a reply object by the reply-value helper, which writes a time
// in milliseconds as a local date (objectToStringForKey).
template <class Record, class Fields>
void readReplyFieldsWithDates(Record &record, const Fields &fields, const QJsonObject &object)
{
    readFields(record, fields, [&](const char *name) { return objectToStringForKey(object, QLatin1StringView(name)); });
}
