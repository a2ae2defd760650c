#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// The typed key-value store of the user's settings, kept in "settings.ini" in the
// documents folder. An absent key is told apart from an explicit NO, 0 or empty
// text. Every call is safe from any thread and reaches the file at once, so
// nothing needs saving at exit.
class UserDefaults {
public:
    static bool contains(const QString &key);
    static void remove(const QString &key);

    static std::optional<QString> string(const QString &key);
    static std::optional<qint64> integer(const QString &key);
    static std::optional<bool> boolean(const QString &key);
    static std::optional<double> real(const QString &key);
    static std::optional<QVariantMap> dictionary(const QString &key);
    static std::optional<QVariant> object(const QString &key);

    static void setString(const QString &key, const QString &value);
    static void setInteger(const QString &key, qint64 value);
    static void setBoolean(const QString &key, bool value);
    static void setReal(const QString &key, double value);
    static void setDictionary(const QString &key, const QVariantMap &value);

    // The file behind the store (for tests and for people looking at it).
    static QString filePath();
};

} // namespace platform
