#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// Reads XML property lists: dict becomes QVariantMap, array QVariantList,
// string QString, integer qint64, real double, true/false bool, date QDateTime,
// data QByteArray. Anything malformed gives no value, and the reason in error;
// so do dicts and arrays nested more than 32 deep.
class PropertyList {
public:
    static std::optional<QVariant> parse(const QByteArray &xml, QString *error = nullptr);
    static std::optional<QVariant> readFile(const QString &path);
};

} // namespace platform
