#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/Varlo.h"
#include "core/entity/VideoInfo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/RoadRows.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

namespace platform {
class UIScrollView;
} // namespace platform

// What the two event pages share: the loads of the event's page and of its
// recorded videos, each keeping its own failure; the event's cameras as rows
// (RoadListCell, with fresh favourite marks) made as the camera table shows
// them, and the way back. Choosing a row writes the camera into the play
// history and then plays it.
class EventPageController : public platform::ViewController,
                            public platform::ProgressHUDDelegate,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate {
    Q_OBJECT
public:
    using platform::ViewController::ViewController;
    ~EventPageController() override;

    // Camera table: a row per camera, each as high as its filled cell.
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    const std::optional<QList<VideoInfo>> &videoArray() const { return videoArray_; }

public slots:
    void backAction(QObject *sender = nullptr);

protected:
    // The page's cameras; nullptr before the page has loaded.
    virtual QList<Varlo> *pageCameras() = 0;
    // Marks the favourites on the page's cameras again and makes them the rows.
    void refushCells();
    // Plays the camera, with the player over everything; the history takes
    // it unless told not to.
    void showVideo(const Varlo &varlo, bool addsToHistory = true);
    // Moves the views the interface file put into the scroll view onto its
    // scrolling content, where they keep their frames.
    static void adoptScrollContent(platform::UIScrollView *scrollView);
    // Loads the event's page behind an overlay with the tag; `store` takes it
    // over on the main thread after a successful load (favourite marks already
    // set when asked for). A failure is left in pageError_.
    void loadPage(int tag, const ActionInfo &action, bool markFavourites,
                  std::function<void(const ActionPageInfo &)> store);
    // Loads the event's recorded videos into videoArray_ behind an overlay with
    // the tag; a failure leaves the list as it was and is left in videoError_.
    void loadVideos(int tag, const std::optional<QString> &actionId);

    std::optional<QList<VideoInfo>> videoArray_;
    std::optional<platform::Error> videoError_;
    std::optional<platform::Error> pageError_;

private:
    RoadRows rows_;
};

// The favourite marks of the chosen city on a list of cameras.
void markFavouritesOfChosenCity(QList<Varlo> &varlos);
