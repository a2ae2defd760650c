#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// A failure reported as a value: the domain says who failed, the code what,
// and the user information carries the texts for people.
struct Error {
    QString domain;
    int code = 0;
    QVariantMap userInfo;

    // The description stored under "NSLocalizedDescription", or a generic text.
    QString localizedDescription() const;

    bool operator==(const Error &other) const = default;
};

// Every failed exchange with a server (no network, refused, timed out, ...) is
// reported in this domain by the HTTP client.
inline const QString kURLErrorDomain = QStringLiteral("NSURLErrorDomain");
inline const QString kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");

// Codes of the URL-loading domain that the client tells apart.
enum URLErrorCode {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorBadServerResponse = -1011,
    URLErrorCannotDecodeContentData = -1016,
    URLErrorDataLengthExceedsMaximum = -1103,
};

Error makeError(const QString &domain, int code, const QString &description);

} // namespace platform
