#pragma once

// A scripted location platform: the test decides whether services are on,
// hands fixes and failures to the running manager and answers geocoding.
#include "platform/location/LocationManager.h"
#include "platform/location/ReverseGeocoder.h"

#include <QList>

namespace fakes {

class FakeLocationWorld;

class FakeManager : public platform::LocationManager {
public:
    explicit FakeManager(FakeLocationWorld &world);
    ~FakeManager() override;
    void startUpdatingLocation() override { running = true; }
    void stopUpdatingLocation() override { running = false; }
    void fix(double latitude, double longitude)
    {
        platform::Location location;
        location.coordinate = {latitude, longitude};
        reportLocation(location);
    }
    void fail(int code) { reportFailure(platform::makeError(platform::kLocationErrorDomain, code, {})); }

    bool running = false;

private:
    friend class FakeLocationWorld;
    FakeLocationWorld *world_;  // none once the world has gone
};

class FakeGeocoder : public platform::ReverseGeocoder {
public:
    explicit FakeGeocoder(FakeLocationWorld &world);
    ~FakeGeocoder() override;
    void reverseGeocodeLocation(const platform::Location &location, Completion completion) override
    {
        asked.append(location);
        completion_ = std::move(completion);
    }
    void cancelGeocode() override { completion_ = nullptr; }
    bool isGeocoding() const override { return bool(completion_); }
    void answer(const QList<platform::Placemark> &placemarks, const std::optional<platform::Error> &error)
    {
        Completion done = std::move(completion_);
        completion_ = nullptr;
        if (done)
            done(placemarks, error);
    }

    QList<platform::Location> asked;

private:
    friend class FakeLocationWorld;
    FakeLocationWorld *world_;  // none once the world has gone
    Completion completion_;
};

class FakeLocationWorld {
public:
    // With realGeocoder the platform's own geocoder answers (at KELVORA_GEOCODER_URL).
    explicit FakeLocationWorld(bool realGeocoder = false)
    {
        platform::LocationServices services;
        services.servicesEnabled = [this] { return enabled; };
        services.authorization = [this] { return authorization; };
        services.makeManager = [this] { return std::make_unique<FakeManager>(*this); };
        if (!realGeocoder)
            services.makeGeocoder = [this] { return std::make_unique<FakeGeocoder>(*this); };
        platform::LocationServices::install(services);
    }
    // A kit may keep its manager or geocoder past the test (its keep-alive
    // runs on the next turn of the event loop): they forget the world.
    ~FakeLocationWorld()
    {
        platform::LocationServices::reset();
        for (FakeManager *m : std::as_const(managers))
            m->world_ = nullptr;
        for (FakeGeocoder *g : std::as_const(geocoders))
            g->world_ = nullptr;
    }

    // The newest manager or geocoder still alive.
    FakeManager *manager() const { return managers.isEmpty() ? nullptr : managers.last(); }
    FakeGeocoder *geocoder() const { return geocoders.isEmpty() ? nullptr : geocoders.last(); }

    bool enabled = true;
    platform::LocationAuthorization authorization = platform::LocationAuthorization::NotDetermined;
    QList<FakeManager *> managers;
    QList<FakeGeocoder *> geocoders;
    int managersMade = 0;
};

inline FakeManager::FakeManager(FakeLocationWorld &world) : world_(&world)
{
    world_->managers.append(this);
    ++world_->managersMade;
}
inline FakeManager::~FakeManager()
{
    if (world_)
        world_->managers.removeAll(this);
}
inline FakeGeocoder::FakeGeocoder(FakeLocationWorld &world) : world_(&world) { world_->geocoders.append(this); }
inline FakeGeocoder::~FakeGeocoder()
{
    if (world_)
        world_->geocoders.removeAll(this);
}

inline platform::Placemark placemark(std::optional<QString> locality, std::optional<QString> subLocality,
                                     std::optional<QString> thoroughfare)
{
    platform::Placemark p;
    p.locality = std::move(locality);
    p.subLocality = std::move(subLocality);
    p.thoroughfare = std::move(thoroughfare);
    return p;
}

} // namespace fakes
