/*
 * Builds errors and turns them into text, falling back to a generic sentence when no description
 * was stored.
 */
#include "platform/foundation/Error.h"

namespace platform {

QString Error::localizedDescription() const
{
    const QString text = userInfo.value(kLocalizedDescriptionKey).toString();
    if (!text.isEmpty())
        return text;
    // Example: a URL time-out with no description ends in "(NSURLErrorDomain error -1001.)".
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)").arg(domain).arg(code);
}

Error makeError(const QString &domain, int code, const QString &description)
{
    Error e{domain, code, {}};
    if (!description.isEmpty())
        e.userInfo.insert(kLocalizedDescriptionKey, description);
    return e;
}

} // namespace platform
