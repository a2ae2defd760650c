#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// The application's resource folder: images, interface files and property lists.
// KELVORA_RESOURCES overrides the folder the build points at.
class Bundle {
public:
    static QString resourcePath();
    // The resource folder's path, a slash and the name; the file need not exist.
    static QString pathForResource(const QString &name);
    // The application property list ("Info.plist"), read anew on each call.
    static QVariantMap infoDictionary();
    static QString bundleIdentifier();
    // The server URL table: the one the build names, else "ServerUrl.plist" of
    // the resource folder; KELVORA_SERVER_URL_TABLE overrides both. Read anew on
    // each call; empty when it cannot be read.
    static QVariantMap serverUrlTable();
    static QString serverUrlTablePath();
};

} // namespace platform
