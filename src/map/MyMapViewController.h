#pragma once

#include "core/entity/Varlo.h"
#include "map/traffic/QRVTmcServiceControllerDelegate.h"
#include "map/traffic/TmcClock.h"
#include "platform/location/LocationManager.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class QRVTmcServiceController;

// A list of cameras as pins on a map. The road tab, the search results and the
// event page make it, set varloList and present it over everything; a pin's
// callout opens the player. Past zoom level 9 the traffic overlay lies over the
// map. The screen closes itself with its back button.
class MyMapViewController : public platform::ViewController,
                            public platform::MapViewDelegate,
                            public QRVTmcServiceControllerDelegate,
                            public platform::LocationManagerDelegate {
    Q_OBJECT
public:
    static inline const QString kAnnotationIdentifier = QStringLiteral("AnnotationIdentifier");
    // The zoom level the first user-location update of the process shows.
    static constexpr int kUserZoomLevel = 13;
    // Above this level the traffic overlay shows.
    static constexpr int kTrafficMinLevel = 9;

    explicit MyMapViewController(const QString &nibName = QStringLiteral("MyMapViewController"),
                                 QObject *parent = nullptr);
    ~MyMapViewController() override;

    // The cameras to pin; absent or empty is allowed.
    std::optional<QList<Varlo>> varloList;
    // The timers of the traffic service it makes (the real clock when none).
    std::shared_ptr<TmcClock> trafficClock;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void loadMapView();
    void addPointAnnotation();
    void showVideo(const Varlo &varlo);

    platform::MapView *mapView() const { return _mapView; }
    QRVTmcServiceController *qrvServiceController() const { return qrvServiceController_.get(); }
    platform::GeoCoordinate firstCoor() const { return firstCoor_; }
    // The screen's own location manager while it waits for its first answer.
    platform::LocationManager *locationManager() const { return locationManager_.get(); }

    // ---- the map's calls
    void regionWillChange(platform::MapView *mapView, bool animated) override;
    void regionDidChange(platform::MapView *mapView, bool animated) override;
    platform::AnnotationView *viewForAnnotation(platform::MapView *mapView,
                                                const std::shared_ptr<platform::Annotation> &annotation) override;
    std::unique_ptr<platform::OverlayView> viewForOverlay(platform::MapView *mapView,
                                                          const std::shared_ptr<platform::Overlay> &overlay) override;
    void didUpdateUserLocation(platform::MapView *mapView, platform::UserLocation *userLocation) override;
    void calloutTapped(platform::MapView *mapView, platform::AnnotationView *view) override;

    // ---- the traffic service's calls
    void qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &overlay) override;
    void qrvtmcServiceRemoveImageOverlayWithName(const QString &key) override;
    void qrvconnectionDidFailWithError(const platform::Error &error) override;

    // ---- the location manager's calls
    void locationManagerDidUpdateToLocation(platform::LocationManager *manager, const platform::Location &newLocation,
                                            const std::optional<platform::Location> &oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager *manager, const platform::Error &error) override;

public slots:
    // From the callout button (its camera) or the pin view (its button's camera).
    void poiBtnClicked(QObject *sender);
    void backAction(QObject *sender = nullptr);

private:
    std::optional<platform::GeoCoordinate> chosenCentre() const;
    void stopLocationManager();

    QPointer<platform::MapView> _mapView;
    std::unique_ptr<QRVTmcServiceController> qrvServiceController_;
    std::unique_ptr<platform::LocationManager> locationManager_;
    platform::GeoCoordinate firstCoor_;
};
