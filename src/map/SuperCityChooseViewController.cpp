/*
 * Runs the first chooser screen as three table sections: the located city, the cities that have
 * data, and a way to the province list. The located city and the locating state live in
 * process-wide statics, so every instance and the static accessors see the same values.
 * viewDidLoad clears the city, starts the area load and starts a LocationKit. Its callbacks set
 * the state and reload the table. A tap on the first row either chooses the found city or starts
 * locating again.
 */
#include "map/SuperCityChooseViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "map/ProvinceChooseViewController.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UILabelExt.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QThread>

namespace {

std::optional<Area> &currentCity()
{
    // One city for the whole process, set only when a located city name matches a known area.
    static std::optional<Area> city;
    return city;
}

int &localState()
{
    // Starts as Locating, so the first row reads as locating before any answer arrives.
    static int state = SuperCityChooseViewController::Locating;
    return state;
}

} // namespace

SuperCityChooseViewController::SuperCityChooseViewController(const QString &nibName, QObject *parent)
    : AreaChooser(nibName, parent)
{
}

SuperCityChooseViewController::~SuperCityChooseViewController()
{
    dropLocationKit();
}

int SuperCityChooseViewController::static_localstate()
{
    return localState();
}

void SuperCityChooseViewController::setStatic_localstate(int state)
{
    localState() = state;
}

std::optional<Area> SuperCityChooseViewController::static_currentCity()
{
    return currentCity();
}

void SuperCityChooseViewController::viewDidLoad()
{
    AreaChooser::viewDidLoad();
    // Cleared so the first row waits for this screen's own location answer.
    currentCity().reset();
    loadAreas([](CoreManager &manager) {
        // Runs in the background task: the area table is filled once when it is empty, and then
        // only areas that have data are listed.
        if (CoreManager::countAreas() == 0)
            manager.initAreas();
        QList<Area> hot = manager.queryHaveDatasArea();
        return hot;
    });
    getMapLocation();
}

void SuperCityChooseViewController::viewWillDisappear(bool animated)
{
    // Only stops updates; the kit and its delegate stay until the kit is dropped or replaced.
    if (_locationKit)
        _locationKit->stopUpdatingLocation();
    AreaChooser::viewWillDisappear(animated);
}

void SuperCityChooseViewController::dropLocationKit()
{
    if (!_locationKit)
        return;
    _locationKit->stopUpdatingLocation();
    _locationKit->setDelegate(nullptr);
    _locationKit.reset();
}

void SuperCityChooseViewController::getMapLocation()
{
    // At most one kit at a time: the previous one is stopped and cut off before the new one
    // starts.
    dropLocationKit();
    _locationKit = std::make_shared<LocationKit>();
    _locationKit->setDelegate(this);
    _locationKit->startUpdatingLocation();
}

void SuperCityChooseViewController::reloadTableView()
{
    if (tableView)
        tableView->reloadData();
}

// ---- Table ---------------------------------------------------------------------

int SuperCityChooseViewController::numberOfRowsInSection(platform::UITableView *, int section)
{
    // Sections 0 and 2 have one row each, the located city and the way to more cities; section 1
    // has one row per area.
    return section == 1 ? int(areas.size()) : 1;
}

QWidget *SuperCityChooseViewController::viewForHeaderInSection(platform::UITableView *, int section)
{
    // The header titles for sections 0 to 2: your current city, popular cities, more choices.
    static const char *const titles[] = {"您当前所在城市", "热门城市", "更多选择"};
    if (section < 0 || section > 2)
        return nullptr;
    auto *header = new QWidget;
    header->setGeometry(0, 0, 320, 30);
    auto *label = platform::newLabel(header, QString::fromUtf8(titles[section]));
    label->setObjectName(QStringLiteral("headerLabel"));
    label->setGeometry(15, 0, 305, 30);
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.33f, 0.5f, 0.23f, 1.0f));
    label->setPalette(pal);
    return header;
}

platform::UITableViewCell *SuperCityChooseViewController::cellForRowAtIndexPath(platform::UITableView *table,
                                                                                const platform::IndexPath &indexPath)
{
    if (indexPath.section == 1) {
        if (indexPath.row >= areas.size())
            return nullptr;
        return areaCell(table, QStringLiteral("cityCell2"), areas.at(indexPath.row));
    }
    // Sections 0 and 2 share this identifier, so a reused cell may carry the other section's text
    // and accessory; each branch sets both.
    const QString identifier = QStringLiteral("cityCell1");
    platform::UITableViewCell *cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new platform::UITableViewCell(identifier);
        cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleGray);
    }
    if (indexPath.section == 2) {
        cell->textLabel()->setText(QStringLiteral("更多城市"));
        cell->setAccessoryType(platform::UITableViewCell::AccessoryDisclosureIndicator);
        return cell;
    }
    cell->setAccessoryType(platform::UITableViewCell::AccessoryNone);
    if (currentCity()) {
        cell->textLabel()->setText(currentCity()->areaName.value_or(QString()));
    } else if (localState() == Failed) {
        cell->textLabel()->setText(QStringLiteral("定位失败,点击重新定位"));
        // Shown once: the next reload says it is locating again.
        localState() = Locating;
    } else if (localState() == ServicesOff) {
        cell->textLabel()->setText(QStringLiteral("定位服务被关闭，请手动开启..."));
    } else {
        cell->textLabel()->setText(QStringLiteral("正在定位城市..."));
    }
    return cell;
}

void SuperCityChooseViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.section) {
    case 0:
        if (currentCity()) {
            chooseArea(*currentCity());
            backAction();
        } else {
            // With no city yet, any earlier failure or disabled state gives way to locating, and a
            // new kit starts.
            localState() = Locating;
            reloadTableView();
            getMapLocation();
        }
        return;
    case 1:
        if (indexPath.row < areas.size()) {
            chooseArea(areas.at(indexPath.row));
            backAction();
        }
        return;
    case 2:
        if (platform::NavigationController *nav = navigationController())
            nav->pushViewController(new ProvinceChooseViewController, true);
        return;
    default:
        return;
    }
}

// ---- Location ---------------------------------------------------------------------

void SuperCityChooseViewController::locationAddressFinded(LocationKit *kit)
{
    // A name with no matching area leaves no city and the state as it was.
    currentCity().reset();
    platform::Log::write(kit->city().value_or(QString()));
    // A matched area is stored with the manager as the current area and becomes the first row's
    // city.
    if (const std::optional<Area> found = CoreManager::queryAreaByName(kit->city())) {
        CoreManager::addCurrentArea(*found);
        currentCity() = found;
        localState() = Located;
    }
    // The answer may come from another thread; the table is reloaded only on the application's
    // thread, queued to this object otherwise.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        reloadTableView();
    else
        QMetaObject::invokeMethod(this, [this] { reloadTableView(); }, Qt::QueuedConnection);
}

void SuperCityChooseViewController::locationServerClosed(LocationKit *)
{
    // The first row then shows that location services are off, until a tap starts locating again.
    localState() = ServicesOff;
    reloadTableView();
}

void SuperCityChooseViewController::locationUpdatingError(LocationKit *)
{
    localState() = Failed;
    reloadTableView();
}
