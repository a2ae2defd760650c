#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// QSettings objects may not be shared between threads; one short-lived object a
// call, serialised by this lock, keeps readers and writers of the file in step.
QMutex &storeLock()
{
    static QMutex lock;
    return lock;
}

// Reading the settings file leaves the upper halves of the AVX registers in use
// on some x86 CPUs (Qt's text code does not clear them). Every maths-library
// call after that pays a state switch: measuring ten thousand camera distances
// after a settings read was thirty times slower. Clearing the state once after
// each read keeps every caller at full speed.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void clearUpperVectorState()
{
    _mm256_zeroupper();
}
void afterSettingsRead()
{
    if (__builtin_cpu_supports("avx"))
        clearUpperVectorState();
}
#else
void afterSettingsRead() {}
#endif

// A write rewrites the whole file from what was read of it: over a file that
// could not be read whole, it would drop every entry that was not. QSettings
// tells so only to the first reader after the file changed, so whichever call
// meets a damaged file first copies it beside ("settings.ini.damaged-<time>"):
// the copy holds what was lost while the store goes on with what it could
// read. Should no copy be made, no write may touch the file.
bool writesHeld = false;

void keepDamagedFile(QSettings &settings)
{
    // Sections are parsed when first asked for, and only then is a damaged
    // one reported: every one is asked for here.
    (void)settings.allKeys();
    if (settings.status() != QSettings::FormatError)
        return;
    const QString path = UserDefaults::filePath();
    const QString copy =
        path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    if (QFile::exists(copy) || !QFile::copy(path, copy)) {
        writesHeld = true;
        Log::write(QStringLiteral("Settings file %1 is damaged and could not be copied to %2; left unchanged").arg(path, copy));
        return;
    }
    Log::write(QStringLiteral("Settings file %1 is damaged; kept as %2").arg(path, copy));
}

// Values are kept with their type so that a number read back is a number and a
// boolean a boolean: "type" and "value" under a group named after the key.
std::optional<QVariant> readStored(const QString &key);

std::optional<QVariant> read(const QString &key)
{
    auto value = readStored(key);
    afterSettingsRead();
    return value;
}

std::optional<QVariant> readStored(const QString &key)
{
    QMutexLocker locker(&storeLock());
    QSettings settings(UserDefaults::filePath(), QSettings::IniFormat);
    keepDamagedFile(settings);
    settings.beginGroup(key);
    if (!settings.contains(QStringLiteral("type")))
        return std::nullopt;
    const QString type = settings.value(QStringLiteral("type")).toString();
    const QVariant value = settings.value(QStringLiteral("value"));
    if (type == QLatin1String("string"))
        return QVariant(value.toString());
    if (type == QLatin1String("integer"))
        return QVariant(value.toLongLong());
    if (type == QLatin1String("boolean")) {
        // Anything else under a boolean is a damaged entry: as good as none,
        // so the reader's default holds.
        const QString text = value.toString();
        if (text != QLatin1String("true") && text != QLatin1String("false"))
            return std::nullopt;
        return QVariant(text == QLatin1String("true"));
    }
    if (type == QLatin1String("real"))
        return QVariant(value.toDouble());
    if (type == QLatin1String("dictionary"))
        return QVariant(value.toMap());
    return std::nullopt;
}

void write(const QString &key, const QString &type, const QVariant &value)
{
    QMutexLocker locker(&storeLock());
    QSettings settings(UserDefaults::filePath(), QSettings::IniFormat);
    keepDamagedFile(settings);
    if (writesHeld)
        return;
    settings.remove(key);
    settings.beginGroup(key);
    settings.setValue(QStringLiteral("type"), type);
    settings.setValue(QStringLiteral("value"), value);
    settings.endGroup();
    settings.sync();
}

} // namespace

QString UserDefaults::filePath()
{
    return documentsPath(QStringLiteral("settings.ini"));
}

bool UserDefaults::contains(const QString &key)
{
    return read(key).has_value();
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker locker(&storeLock());
    QSettings settings(filePath(), QSettings::IniFormat);
    keepDamagedFile(settings);
    if (writesHeld)
        return;
    settings.remove(key);
    settings.sync();
}

std::optional<QVariant> UserDefaults::object(const QString &key)
{
    return read(key);
}

std::optional<QString> UserDefaults::string(const QString &key)
{
    const auto v = read(key);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

std::optional<qint64> UserDefaults::integer(const QString &key)
{
    const auto v = read(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::LongLong: return v->toLongLong();
    case QMetaType::Bool: return v->toBool() ? 1 : 0;
    case QMetaType::Double: return static_cast<qint64>(v->toDouble());
    case QMetaType::QString: {
        // A text reads as the number it starts with, 0 otherwise.
        bool ok = false;
        const qint64 n = v->toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    default: return std::nullopt;
    }
}

std::optional<bool> UserDefaults::boolean(const QString &key)
{
    const auto v = read(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Bool: return v->toBool();
    case QMetaType::LongLong: return v->toLongLong() != 0;
    case QMetaType::Double: return v->toDouble() != 0.0;
    case QMetaType::QString: {
        // A text that is no boolean answers nothing, and the caller's default holds.
        const QString s = v->toString().trimmed().toLower();
        if (s == QLatin1String("yes") || s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("no") || s == QLatin1String("false"))
            return false;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? std::optional<bool>(n != 0) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<double> UserDefaults::real(const QString &key)
{
    const auto v = read(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Double: return v->toDouble();
    case QMetaType::LongLong: return static_cast<double>(v->toLongLong());
    case QMetaType::QString: return v->toString().toDouble();
    default: return std::nullopt;
    }
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString &key)
{
    const auto v = read(key);
    if (!v || v->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v->toMap();
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    write(key, QStringLiteral("string"), value);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    write(key, QStringLiteral("integer"), value);
}

void UserDefaults::setBoolean(const QString &key, bool value)
{
    write(key, QStringLiteral("boolean"), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void UserDefaults::setReal(const QString &key, double value)
{
    write(key, QStringLiteral("real"), value);
}

void UserDefaults::setDictionary(const QString &key, const QVariantMap &value)
{
    write(key, QStringLiteral("dictionary"), value);
}

} // namespace platform
