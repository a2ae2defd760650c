/*
 * Parses XML property lists into QVariant trees with a recursive reader. readValue dispatches on
 * the element name and recurses through readDict and readArray, and all of them share one Reader
 * that keeps the first error. parse checks the plist root, reads its first value and builds an
 * error text. readFile adds file access and logs refusals.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Log.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

namespace platform {

namespace {

// Each dict or array inside another is a call deeper: a list nested tens of
// thousands deep would overflow the stack. The lists read here have two levels.
constexpr int kMaxDepth = 32;

// The reader and the first error met.
struct Reader {
    explicit Reader(const QByteArray &bytes) : xml(bytes) {}
    QXmlStreamReader xml;
    QString error;
};

std::optional<QVariant> readValue(Reader &reader, int depth);

std::optional<QVariant> readDict(Reader &reader, int depth)
{
    QXmlStreamReader &xml = reader.xml;
    QVariantMap map;
    // Keys and values must alternate. A non-key element, or a key with no value before the dict
    // ends, fails the whole list; a repeated key keeps its last value.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        auto value = readValue(reader, depth);
        if (!value)
            return std::nullopt;
        map.insert(key, *value);
    }
    return QVariant(map);
}

std::optional<QVariant> readArray(Reader &reader, int depth)
{
    QVariantList list;
    while (reader.xml.readNextStartElement()) {
        auto value = readValue(reader, depth);
        if (!value)
            return std::nullopt;
        list.append(*value);
    }
    return QVariant(list);
}

// Called with the reader on a value's start element; leaves it on its end
// element. depth: the dicts and arrays the value is in.
std::optional<QVariant> readValue(Reader &reader, int depth)
{
    QXmlStreamReader &xml = reader.xml;
    const auto name = xml.name();
    if (name == QLatin1String("dict") || name == QLatin1String("array")) {
        // Example: the top value is read at depth 0 and its children at 1, so a container at depth
        // 32 (the 33rd level) is refused.
        if (depth >= kMaxDepth) {
            reader.error = QStringLiteral("nested deeper than %1 levels at line %2").arg(kMaxDepth).arg(xml.lineNumber());
            return std::nullopt;
        }
        return name == QLatin1String("dict") ? readDict(reader, depth + 1) : readArray(reader, depth + 1);
    }
    if (name == QLatin1String("string"))
        return QVariant(xml.readElementText());
    if (name == QLatin1String("integer")) {
        bool ok = false;
        // An integer that does not fit in 64 bits, or is not a number, fails without a message;
        // parse then reports a malformed value at the current line.
        const qint64 n = xml.readElementText().trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double d = xml.readElementText().trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool b = name == QLatin1String("true");
        // Skipping leaves the reader on the element's end tag, as readValue requires.
        xml.skipCurrentElement();
        return QVariant(b);
    }
    // An unparsable date gives an invalid QDateTime rather than a failure.
    if (name == QLatin1String("date"))
        return QVariant(QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate));
    // simplified trims the base64 text and collapses its inner whitespace to single spaces before
    // decoding.
    if (name == QLatin1String("data"))
        return QVariant(QByteArray::fromBase64(xml.readElementText().simplified().toLatin1()));
    return std::nullopt;
}

} // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray &bytes, QString *error)
{
    Reader reader(bytes);
    QXmlStreamReader &xml = reader.xml;
    std::optional<QVariant> value;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        reader.error = QStringLiteral("not a property list");
    else if (!xml.readNextStartElement())
        reader.error = QStringLiteral("no value");
    else
        value = readValue(reader, 0);
    // The depth message wins over the XML parser's, and both win over the generic one. *error is
    // written only on failure, and content after the first value is not examined.
    if (xml.hasError() && reader.error.isEmpty())
        reader.error = xml.errorString();
    if (xml.hasError() || !value) {
        if (reader.error.isEmpty())
            reader.error = QStringLiteral("malformed value at line %1").arg(xml.lineNumber());
        if (error)
            *error = reader.error;
        return std::nullopt;
    }
    return value;
}

std::optional<QVariant> PropertyList::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is refused without a log line; only parse failures are logged.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString error;
    std::optional<QVariant> value = parse(file.readAll(), &error);
    if (!value)
        Log::write(QStringLiteral("Property list %1 refused: %2").arg(path, error));
    return value;
}

} // namespace platform
