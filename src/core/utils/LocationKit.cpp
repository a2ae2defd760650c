#include "core/utils/LocationKit.h"

#include "core/manager/CoreManager.h"

#include <QCoreApplication>
#include <QTimer>

LocationKit::LocationKit() = default;

LocationKit::~LocationKit()
{
    dropManager();
    if (geoCoder_)
        geoCoder_->cancelGeocode();
}

void LocationKit::dropManager()
{
    if (!locationManager_)
        return;
    locationManager_->stopUpdatingLocation();
    locationManager_->setDelegate(nullptr);
    locationManager_.reset();
}

void LocationKit::startUpdatingLocation()
{
    // The delegate may drop the kit from inside a call; finish this start first.
    const std::shared_ptr<LocationKit> self = weak_from_this().lock();

    if (!platform::LocationManager::locationServicesEnabled()
        || platform::LocationManager::authorizationStatus() == platform::LocationAuthorization::Denied) {
        if (delegate_)
            delegate_->locationServerClosed(this);
        return;
    }
    stopUpdatingLocation();
    if (state_ == 1 && delegate_)
        delegate_->locationUpdatingCancel(this);
    state_ = 1;

    locationManager_ = platform::LocationManager::create();
    locationManager_->setDelegate(this);
    locationManager_->setDesiredAccuracy(platform::kLocationAccuracyBest);
    locationManager_->startUpdatingLocation();
}

void LocationKit::stopUpdatingLocation()
{
    dropManager();
}

void LocationKit::locationManagerDidUpdateToLocation(platform::LocationManager *manager,
                                                      const platform::Location &newLocation,
                                                      const std::optional<platform::Location> &oldLocation)
{
    // One fix is all a request wants; the first one is taken as it comes.
    dropManager();

    CoreManager::addLastLocation(GeoPosition{newLocation.coordinate.latitude, newLocation.coordinate.longitude});

    geoCoder_ = platform::ReverseGeocoder::create();
    // A kit that its screen drops meanwhile still hears the answer.
    std::shared_ptr<LocationKit> keep = weak_from_this().lock();
    geoCoder_->reverseGeocodeLocation(
        newLocation, [this, keep](const QList<platform::Placemark> &placemarks, const std::optional<platform::Error> &error) {
            geocodingFinished(placemarks, error);
            // The geocoder that calls here belongs to the kit: let the kit go
            // only after the geocoder has returned.
            if (keep)
                QTimer::singleShot(0, QCoreApplication::instance(), [keep] {});
        });
}

void LocationKit::geocodingFinished(const QList<platform::Placemark> &placemarks,
                                    const std::optional<platform::Error> &error)
{
    if (error) {
        if (delegate_)
            delegate_->locationUpdatingError(this);
        return;
    }
    for (const platform::Placemark &placemark : placemarks) {
        if (!placemark.locality)
            continue;
        city_ = placemark.locality;
        if (placemark.subLocality)
            address_ = *placemark.subLocality + placemark.thoroughfare.value_or(QString());
    }
    if (delegate_)
        delegate_->locationAddressFinded(this);
}

void LocationKit::locationManagerDidFailWithError(platform::LocationManager *manager, const platform::Error &error)
{
    // A refusal will not change while this request waits: stop asking. Other
    // failures may pass, and a fix that comes later is still taken.
    if (error.domain == platform::kLocationErrorDomain && error.code == platform::LocationErrorDenied)
        dropManager();
    if (delegate_)
        delegate_->locationUpdatingError(this);
}
