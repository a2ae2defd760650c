/*
 * Resolves the documents folder from an environment variable, then the platform's app-data
 * location, then ~/.kelvora, and creates it on every call.
 */
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString documentsDirectory()
{
    QString dir = qEnvironmentVariable("KELVORA_DOCUMENTS");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/.kelvora");
    }
    QDir().mkpath(dir);
    return dir;
}

QString documentsPath(const QString &fileName)
{
    return documentsDirectory() + QLatin1Char('/') + fileName;
}

} // namespace platform
