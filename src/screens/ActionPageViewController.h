#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/VideoInfo.h"
#include "platform/foundation/Error.h"
#include "screens/EventPageController.h"
#include "screens/PageGirdView.h"

#include <QList>
#include <optional>

class QLabel;
namespace platform {
class UIImageView;
class UIScrollView;
} // namespace platform

// An event's page, pushed by the events tab: its picture and name, a grid of
// its recorded videos (two tiles a page) and its cameras. A tile plays the
// video; a camera row writes the history and plays the camera. Without
// videos the video section is hidden and the cameras move up.
//
// The videos (tag 111) and the page (no tag) load at once; each keeps its own
// failure, shown by its own callback. A part that failed loads again at the
// next appearance; a part that loaded stays.
class ActionPageViewController : public EventPageController, public PageGirdViewDataSource {
    Q_OBJECT
public:
    explicit ActionPageViewController(const QString &nibName = QStringLiteral("ActionPageViewController"),
                                      QObject *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void showHudVideo();
    void showHud();
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // Video grid.
    std::optional<int> numberViewOfPageGirdView(PageGirdView *grid) override;
    QWidget *viewWithIndex(int index, PageGirdView *grid) override;
    std::optional<bool> pageActiveOfPageGirdView(PageGirdView *grid) override;

    // Set by the opener before the screen is shown.
    std::optional<ActionInfo> actionInfo;

    const std::optional<ActionPageInfo> &pageInfo() const { return pageInfo_; }

    PageGirdView *vedioGirdView = nullptr;
    platform::UITableView *varloTableView = nullptr;
    platform::UIImageView *imageView = nullptr;
    QLabel *traveNameLable = nullptr;
    QLabel *traveIntroLable = nullptr;
    platform::UIScrollView *scrollerView = nullptr;
    QWidget *endView = nullptr;
    QWidget *endTopView = nullptr;
    QWidget *endDownView = nullptr;

public slots:
    void didVideoSelected(QObject *sender);
    // Plays the camera the sender's tag indexes, without writing the history.
    void didVarloSelected(QObject *sender);

protected:
    QList<Varlo> *pageCameras() override;

private:
    void layoutVideos();

    std::optional<ActionPageInfo> pageInfo_;
};
