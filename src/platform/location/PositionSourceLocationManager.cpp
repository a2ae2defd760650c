#include "platform/location/PositionSourceLocationManager.h"

#include "platform/foundation/RegularFile.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QTimer>

namespace platform {

namespace {

Location toLocation(const QGeoPositionInfo &info)
{
    Location location;
    location.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        location.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    location.timestamp = info.timestamp().isValid() ? info.timestamp() : QDateTime::currentDateTime();
    return location;
}

Error toError(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return makeError(kLocationErrorDomain, LocationErrorDenied,
                         QStringLiteral("The application may not use the position source"));
    case QGeoPositionInfoSource::ClosedError:
        return makeError(kLocationErrorDomain, LocationErrorLocationUnknown,
                         QStringLiteral("The position source has closed"));
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return makeError(kLocationErrorDomain, LocationErrorLocationUnknown,
                         QStringLiteral("No position could be found in time"));
    default:
        return makeError(kLocationErrorDomain, LocationErrorLocationUnknown,
                         QStringLiteral("The position is unknown"));
    }
}

} // namespace

PositionSourceLocationManager::PositionSourceLocationManager() = default;

PositionSourceLocationManager::~PositionSourceLocationManager()
{
    releaseSource();
}

QGeoPositionInfoSource *PositionSourceLocationManager::makeSource()
{
    const QString log = LocationServices::nmeaLogPath();
    if (log.isEmpty())
        return QGeoPositionInfoSource::createDefaultSource(nullptr);

    // A replayed walk is a regular file of sentences that Qt's reader takes one
    // line (at most 1 KB) a tick; a device or a FIFO is no walk.
    QFile *file = openRegularFile(log, kMaxNmeaLogBytes).release();
    if (!file)
        return nullptr;
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    file->setParent(source);
    source->setDevice(file);
    return source;
}

void PositionSourceLocationManager::startUpdatingLocation()
{
    if (source_) {
        source_->startUpdates();
        return;
    }
    source_ = makeSource();
    if (!source_) {
        // Told on the loop, as a source would tell it, never inside the start.
        QTimer::singleShot(0, [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock())
                reportFailure(makeError(kLocationErrorDomain, LocationErrorLocationUnknown,
                                        QStringLiteral("No position source is available")));
        });
        return;
    }
    // A source may report inside startUpdates() itself (a system without a
    // positioning service fails at once). The delegate may drop this manager on
    // a failure, so every report goes out on the loop, never from inside a call
    // into the source, and only while the manager still exists.
    const std::weak_ptr<int> alive(alive_);
    QObject::connect(
        source_, &QGeoPositionInfoSource::positionUpdated, source_,
        [this, alive](const QGeoPositionInfo &info) {
            if (alive.lock() && info.isValid())
                reportLocation(toLocation(info));
        },
        Qt::QueuedConnection);
    QObject::connect(
        source_, &QGeoPositionInfoSource::errorOccurred, source_,
        [this, alive](QGeoPositionInfoSource::Error error) {
            if (alive.lock() && error != QGeoPositionInfoSource::NoError)
                reportFailure(toError(error));
        },
        Qt::QueuedConnection);
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    source_->startUpdates();
}

void PositionSourceLocationManager::stopUpdatingLocation()
{
    if (source_)
        source_->stopUpdates();
}

void PositionSourceLocationManager::releaseSource()
{
    if (!source_)
        return;
    // The manager may go while the source is inside one of its signals; the
    // source goes on the loop and tells no one anything before that.
    source_->disconnect();
    source_->stopUpdates();
    source_->deleteLater();
    source_ = nullptr;
}

} // namespace platform
