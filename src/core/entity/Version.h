#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The server's record of the newest client version.
struct Version {
    using Text = std::optional<QString>;

    Text clientName;
    Text filePath;      // the download link
    Text forceVersion;  // a build number above ours forces the update
    Text keyName;
    Text memo;          // release notes, "#" between lines
    Text nversion;      // the newest build number
    Text sversion;

    static Version dic2Object(const QJsonObject &dic);
    // The release notes with every "#" turned into a line break.
    Text fontMemo() const;
    bool operator==(const Version &) const = default;
};
