#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// Reads XML property lists: dict becomes QVariantMap, array QVariantList,
// string QString, integer qint64, real double, true/false bool, date QDateTime,
// data QByteArray. Anything malformed gives no value.
class PropertyList {
public:
    static std::optional<QVariant> parse(const QByteArray &xml);
    static std::optional<QVariant> readFile(const QString &path);
};

} // namespace platform
