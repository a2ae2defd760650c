/*
 * Finds the application's resource folder and reads property lists from it. Each file is read
 * again on every call, and environment variables take precedence over the folders fixed at build
 * time.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

QString Bundle::resourcePath()
{
    const QString overridden = qEnvironmentVariable("KELVORA_RESOURCES");
    // An unset KELVORA_RESOURCES and an empty one both fall back to the build's folder.
    return overridden.isEmpty() ? QStringLiteral(KELVORA_RESOURCE_DIR) : overridden;
}

QString Bundle::pathForResource(const QString &name)
{
    return resourcePath() + QLatin1Char('/') + name;
}

QVariantMap Bundle::infoDictionary()
{
    // A missing or unparsable file gives an empty map, because nullopt becomes an invalid
    // QVariant.
    return PropertyList::readFile(pathForResource(QStringLiteral("Info.plist"))).value_or(QVariant()).toMap();
}

QString Bundle::bundleIdentifier()
{
    return infoDictionary().value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::serverUrlTablePath()
{
    const QString fromEnv = qEnvironmentVariable("KELVORA_SERVER_URL_TABLE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString fromBuild = QStringLiteral(KELVORA_SERVER_URL_TABLE);
    if (!fromBuild.isEmpty())
        return fromBuild;
    return pathForResource(QStringLiteral("ServerUrl.plist"));
}

QVariantMap Bundle::serverUrlTable()
{
    return PropertyList::readFile(serverUrlTablePath()).value_or(QVariant()).toMap();
}

} // namespace platform
