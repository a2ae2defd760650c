/*
 * Shows a camera list as pins on a map, opens the player from a pin, lays traffic tiles over the
 * map once it is zoomed in, and picks a starting centre. loadMapView runs once from viewDidLoad:
 * it centres on the last chosen area, else on the first camera with a usable position, else starts
 * a location manager that is stopped and deleted after its first answer or failure. The traffic
 * service is made lazily on the first region change past the minimum zoom and feeds overlays back
 * through its delegate calls. A memory warning drops the service, and the next such region change
 * makes a new one.
 */
#include "map/MyMapViewController.h"

#include "core/manager/CoreManager.h"
#include "map/POI.h"
#include "map/POIButton.h"
#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/QRVTmcImageOverlayView.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "platform/foundation/Log.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/PinAnnotationView.h"
#include "platform/uikit/SystemImages.h"
#include "platform/uikit/UIImage.h"
#include "player/PlayerPresenting.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Counts the user-location updates that centred a map, for the whole process:
// only the first one zooms in.
int isCenter = 0;

// Below the title bar down to the window's bottom edge: on the desktop no
// status bar takes 20 points off the screen.
const QRect kMapFrame(0, 47, 320, platform::ViewController::screenSize().height() - 47);

// The tile key a traffic overlay shows: its image file's name without the
// "image.png" the service appends.
QString tileKeyOf(const QRVTmcImageOverlay &overlay)
{
    // For a file named "42image.png" the key is "42"; a name without the suffix gives an empty
    // key.
    static const QString suffix = QStringLiteral("image.png");
    const QString name = QFileInfo(overlay.imagePath()).fileName();
    return name.endsWith(suffix) ? name.chopped(suffix.size()) : QString();
}

} // namespace

MyMapViewController::MyMapViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

MyMapViewController::~MyMapViewController()
{
    // The location manager is stopped first so no answer reaches a screen being destroyed; both
    // delegates are cleared before the service is destroyed.
    stopLocationManager();
    if (qrvServiceController_)
        qrvServiceController_->setDelegate(nullptr);
    if (_mapView)
        _mapView->setDelegate(nullptr);
    qrvServiceController_.reset();
}

void MyMapViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    loadMapView();
}

// ---- loading

std::optional<platform::GeoCoordinate> MyMapViewController::chosenCentre() const
{
    // The last chosen area wins when its latitude text is not empty and parses, together with its
    // longitude, to a usable position.
    if (const auto area = CoreManager::queryLastArea(); area && area->latitiude && !area->latitiude->isEmpty())
        if (const auto c = POI::coordinateOf(area->latitiude, area->longitude))
            return c;
    // Otherwise the first camera in the list with a usable position is used; cameras without one
    // are skipped.
    if (varloList)
        for (const Varlo &varlo : *varloList)
            if (const auto c = POI::coordinateOf(varlo.latitude, varlo.longitude))
                return c;
    return std::nullopt;
}

void MyMapViewController::loadMapView()
{
    _mapView = new platform::MapView(kMapFrame);
    _mapView->setDelegate(this);

    // Stays default-constructed when there is neither a position from the data nor a fix the
    // manager already holds.
    platform::GeoCoordinate centre;
    if (const auto chosen = chosenCentre()) {
        centre = *chosen;
    } else {
        // With no position from the data, the map shows the user and a one-shot location manager
        // starts, with best accuracy and a 1000 distance filter.
        _mapView->setShowsUserLocation(true);
        locationManager_ = platform::LocationManager::create();
        locationManager_->setDesiredAccuracy(platform::kLocationAccuracyBest);
        locationManager_->setDistanceFilter(1000.0);
        locationManager_->setDelegate(this);
        locationManager_->startUpdatingLocation();
        // A fix the manager already holds centres the map at once; its later answers only stop the
        // manager.
        if (const auto known = locationManager_->location())
            centre = {known->coordinate.latitude, known->coordinate.longitude};
    }
    _mapView->setCenterCoordinate(centre);
    _mapView->setParent(view());
    _mapView->setGeometry(kMapFrame);
    _mapView->show();
    // Pins go on after the map is placed in the view.
    addPointAnnotation();
}

void MyMapViewController::addPointAnnotation()
{
    // Nothing happens when there is no list, the list is empty, or the map is gone; cameras
    // without a usable position get no pin.
    if (!varloList || varloList->isEmpty() || !_mapView)
        return;
    QList<std::shared_ptr<platform::Annotation>> pins;
    for (const Varlo &varlo : *varloList)
        if (auto poi = POI::initWithVarlo(varlo))
            pins.append(std::move(poi));
    _mapView->addAnnotations(pins);
}

// ---- pins and the player

platform::AnnotationView *MyMapViewController::viewForAnnotation(
    platform::MapView *mapView, const std::shared_ptr<platform::Annotation> &annotation)
{
    auto poi = std::dynamic_pointer_cast<POI>(annotation);
    if (!poi)
        return nullptr;
    // A reused view keeps its button and takes the new annotation; a new view gets the pin image,
    // a callout and a disclosure button wired to poiBtnClicked.
    platform::AnnotationView *view = mapView->dequeueReusableAnnotationView(kAnnotationIdentifier);
    POIButton *button = nullptr;
    if (!view) {
        view = new platform::PinAnnotationView(annotation, kAnnotationIdentifier);
        view->setImage(platform::UIImage::imageNamed(QStringLiteral("poi.png")));
        view->setCanShowCallout(true);
        const QImage disclosure = platform::SystemImages::detailDisclosureButton();
        button = new POIButton;
        button->setGeometry(0, 0, disclosure.width(), disclosure.height());
        button->setImage(disclosure);
        connect(button, &POIButton::clicked, this, [this, button] { poiBtnClicked(button); });
        view->setRightCalloutAccessoryView(button);
    } else {
        view->setAnnotation(annotation);
        button = qobject_cast<POIButton *>(view->rightCalloutAccessoryView());
    }
    // Set on both paths so a reused button opens this pin's camera and not the one it carried
    // before.
    if (button)
        button->varlo = poi->varlo();
    return view;
}

void MyMapViewController::calloutTapped(platform::MapView *, platform::AnnotationView *view)
{
    // The pin view is passed on, and poiBtnClicked finds the camera through its callout button.
    poiBtnClicked(view);
}

void MyMapViewController::poiBtnClicked(QObject *sender)
{
    std::optional<Varlo> varlo;
    if (auto *button = qobject_cast<POIButton *>(sender))
        varlo = button->varlo;
    else if (auto *pin = qobject_cast<platform::AnnotationView *>(sender))
        if (auto *button = qobject_cast<POIButton *>(pin->rightCalloutAccessoryView()))
            varlo = button->varlo;
    // A sender of any other type, or a button with no camera, opens nothing.
    if (varlo)
        showVideo(*varlo);
}

void MyMapViewController::showVideo(const Varlo &varlo)
{
    // Over the map itself, which is presented over everything already.
    presentPlayer(this, PlayerInput{varlo}, PlayerOver::Screen);
}

// ---- the traffic overlay

void MyMapViewController::regionWillChange(platform::MapView *mapView, bool)
{
    // Only a service that already exists hears of the change; none is made here.
    if (mapView && qrvServiceController_)
        qrvServiceController_->mapViewWillChange(mapView);
}

void MyMapViewController::regionDidChange(platform::MapView *mapView, bool)
{
    // At level 9 or below nothing happens; at level 10 the service is made if needed and then
    // given the new screen range.
    if (!mapView || mapView->zoomLevel() <= kTrafficMinLevel)
        return;
    if (!qrvServiceController_) {
        const auto area = CoreManager::queryLastArea();
        // No chosen area or no area code gives 0, and so does a code that is not a number, through
        // toInt.
        const int cityCode = area && area->areaCode ? area->areaCode->toInt() : 0;
        qrvServiceController_ = QRVTmcServiceController::initWithcityCode(cityCode, true, trafficClock);
        qrvServiceController_->setDelegate(this);
    }
    qrvServiceController_->freshScreenCoordinateRangeWithmapView(mapView);
}

void MyMapViewController::qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &overlay)
{
    if (_mapView)
        _mapView->addOverlay(overlay);
}

void MyMapViewController::qrvtmcServiceRemoveImageOverlayWithName(const QString &key)
{
    if (!_mapView)
        return;
    // The key names one tile; a part of another tile's path is not its key.
    for (const auto &overlay : _mapView->overlays()) {
        auto tile = std::dynamic_pointer_cast<QRVTmcImageOverlay>(overlay);
        // Only the first overlay whose key matches is removed.
        if (tile && tileKeyOf(*tile) == key) {
            _mapView->removeOverlay(overlay);
            return;
        }
    }
}

void MyMapViewController::qrvconnectionDidFailWithError(const platform::Error &error)
{
    // Service failures are only logged.
    platform::Log::write(error.localizedDescription());
}

std::unique_ptr<platform::OverlayView> MyMapViewController::viewForOverlay(
    platform::MapView *, const std::shared_ptr<platform::Overlay> &overlay)
{
    auto tile = std::dynamic_pointer_cast<QRVTmcImageOverlay>(overlay);
    // Only traffic tiles get a view; any other overlay gets none.
    return tile ? QRVTmcImageOverlayView::initWithOverlay(tile) : nullptr;
}

// ---- position

void MyMapViewController::didUpdateUserLocation(platform::MapView *mapView, platform::UserLocation *userLocation)
{
    // isCenter outlives the screen, so only the first update in the process zooms to level 13 and
    // recentres; later screens and later updates are left as they are.
    if (isCenter > 0 || !mapView || !userLocation)
        return;
    firstCoor_ = userLocation->coordinate();
    ++isCenter;
    mapView->setZoomLevel(kUserZoomLevel);
    mapView->setCenterCoordinate(firstCoor_);
}

void MyMapViewController::locationManagerDidUpdateToLocation(platform::LocationManager *, const platform::Location &,
                                                             const std::optional<platform::Location> &)
{
    // The manager stops after its first answer, as it does after a failure.
    stopLocationManager();
}

void MyMapViewController::locationManagerDidFailWithError(platform::LocationManager *, const platform::Error &)
{
    stopLocationManager();
}

void MyMapViewController::stopLocationManager()
{
    if (!locationManager_)
        return;
    // The delegate is cleared first so no further call reaches this screen.
    locationManager_->setDelegate(nullptr);
    locationManager_->stopUpdatingLocation();
    // Not from inside its own call: it goes once the call has returned.
    platform::LocationManager *manager = locationManager_.release();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [manager] { delete manager; }, Qt::QueuedConnection);
}

// ---- closing

void MyMapViewController::backAction(QObject *)
{
    // Turns off the map's user tracking, cuts the service off and stops the location manager
    // before the screen is dismissed.
    if (_mapView)
        _mapView->setShowsUserLocation(false);
    if (qrvServiceController_)
        qrvServiceController_->setDelegate(nullptr);
    stopLocationManager();
    dismissModalViewControllerAnimated(true);
}

void MyMapViewController::didReceiveMemoryWarning()
{
    // The service takes its tiles back from the map as it ends.
    qrvServiceController_.reset();
    // The service is remade by the next region change past the minimum zoom.
    platform::ViewController::didReceiveMemoryWarning();
}
