#include "platform/media/VLCTime.h"

#include <cstdlib>

namespace platform::media {

QString VLCTime::stringValue() const
{
    if (!ms_)
        return QStringLiteral("--:--");
    const qint64 ms = *ms_;
    const qint64 seconds = std::llabs(ms) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const QString sign = ms < 0 ? QStringLiteral("-") : QString();
    if (hours > 0)
        return QStringLiteral("%1%2:%3:%4").arg(sign).arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1%2:%3").arg(sign).arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace platform::media
