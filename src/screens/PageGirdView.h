#pragma once

#include "platform/uikit/Timer.h"
#include "platform/uikit/UIScrollView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <QLabel>
class PageGirdView;

// What a page grid shows. Every operation but viewWithIndex may be left
// unanswered (nothing: the grid's default).
class PageGirdViewDataSource {
public:
    virtual ~PageGirdViewDataSource() = default;
    virtual std::optional<int> numberViewOfPageGirdView(PageGirdView *) { return std::nullopt; }
    // A new view for the index; the grid owns it from then on (a reload frees it).
    virtual QWidget *viewWithIndex(int index, PageGirdView *grid) = 0;
    // The page's title; nothing shows an empty title.
    virtual std::optional<QString> titleWithPage(int page) { return std::nullopt; }
    virtual std::optional<bool> pageActiveOfPageGirdView(PageGirdView *) { return std::nullopt; }
    virtual std::optional<int> activeTimeOfPageGirdView(PageGirdView *) { return std::nullopt; }
    virtual std::optional<int> insertStyleOfPageGirdView(PageGirdView *) { return std::nullopt; }
};

class PageGirdViewDelegate {
public:
    virtual ~PageGirdViewDelegate() = default;
    virtual void pageChangeAtIndex(int index, PageGirdView *grid) {}
};

// A horizontally paged strip: packs the data source's views into pages as wide
// as itself, spreads each page's views evenly, shows a bottom strip with page
// dots and an optional title, and can turn the pages on a timer.
class PageGirdView : public QWidget, public platform::UIScrollViewDelegate {
    Q_OBJECT
    Q_PROPERTY(int pageControllBackgroundColorStyle MEMBER pageControllBackgroundColorStyle)
    Q_PROPERTY(int titleLabelStyle MEMBER titleLabelStyle)
public:
    explicit PageGirdView(QWidget *parent = nullptr);
    PageGirdView(const QRect &frame, QWidget *parent = nullptr);
    ~PageGirdView() override;

    // Lets interface files name the class "PageGirdView".
    static void registerForInterfaceFiles();

    // Both must be QObjects implementing the interfaces; neither is owned.
    void setDataSource(QObject *dataSource) { dataSource_ = dataSource; }
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

    void reloadData();
    void reloadPageController();
    void loadScrollViewWithPage(int page);
    void beginAction();
    void endAction();
    void scrollViewDoAction();
    void pageControlVauleChanged();
    QList<QWidget *> viewsFromGird() const;

    void scrollViewDidScroll(platform::UIScrollView *scrollView) override;
    // The user's own turn: that page is the one shown, and the next turn by
    // the timer comes a whole period later.
    void scrollViewDidTurnPage(platform::UIScrollView *scrollView, int page) override;

    // 1: the bottom strip is black at half alpha; otherwise clear.
    int pageControllBackgroundColorStyle = 0;
    // 0: no title; 1: title left, dots right in a 20-point strip; 2: 40-point
    // strip, title above the dots.
    int titleLabelStyle = 0;

    int pageIndex() const { return pageIndex_; }
    int pageCount() const { return pageCount_; }
    int actionTime() const { return actionTime_; }
    int insertStyle() const { return insertStyle_; }
    bool actionAble() const { return actionAble_; }
    platform::Timer *timer() const { return timer_; }

    platform::UIScrollView *scrollView() const { return scrollView_; }
    QWidget *pagebackview() const { return pagebackview_; }
    platform::UIPageControl *pageControl() const { return pageControl_; }
    QLabel *titleLabel() const { return titleLabel_; }
    QStringList titleArray() const { return titleArray_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _sharedGridViewInit();
    void goToPage(int page, bool animated);
    void showPage(int page);
    PageGirdViewDataSource *source() const;

    QPointer<QObject> dataSource_;
    QPointer<QObject> delegate_;
    QPointer<platform::UIScrollView> scrollView_;
    QPointer<QWidget> pagebackview_;
    QPointer<platform::UIPageControl> pageControl_;
    QPointer<QLabel> titleLabel_;
    QStringList titleArray_;
    int pageIndex_ = -1;
    int pageCount_ = 0;
    QPointer<platform::Timer> timer_;
    int actionTime_ = 2;
    int insertStyle_ = 0;
    bool actionAble_ = false;
};
