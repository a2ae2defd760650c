/*
 * Shows one of several tab screens at a time, with a bar of image items over them. Construction
 * parents the screens to the bar and fixes the starting tab, which a value stored under
 * kSelectedTabKey may override. Nothing is laid out until the first viewDidAppear. That call
 * builds the bar holder, moves every screen's view into the bar's view at full screen size, and
 * makes the bar the delegate of the items and stacks. After that, a tapped item calls
 * selectedItem, which switches items and screens and stores the index. The bar forwards its
 * appearance events to the top screen of the visible tab. Screens and items are held through
 * QPointer, so deleted ones are skipped.
 */
#include "GTabBar.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

using platform::NavigationController;
using platform::UserDefaults;
using platform::ViewController;

GTabBar::GTabBar(const QList<ViewController *> &tabViewControllers, const QList<GTabTabItem *> &tabItems,
                 int initialTab, QObject *parent)
    : ViewController(QString(), parent), initTab_(initialTab)
{
    // A stored tab that no longer names one of the tabs opens the first one.
    const qint64 stored = UserDefaults::integer(kSelectedTabKey).value_or(0);
    // With four tabs: a stored 2 opens tab 2, and a stored 7 or -1 opens tab 0. A stored 0 looks
    // the same as nothing stored, so the caller's initialTab applies.
    if (stored != 0)
        initTab_ = (stored > 0 && stored < tabViewControllers.size()) ? int(stored) : 0;
    for (ViewController *c : tabViewControllers) {
        c->setParent(this);
        tabViewControllers_.append(c);
    }
    for (GTabTabItem *item : tabItems)
        tabItems_.append(item);
}

// Placed items go with the holder widget, and the tab screens go with this object as their parent.
GTabBar::~GTabBar()
{
    // Items not yet placed in the bar have no parent widget to delete them.
    for (const auto &item : tabItems_)
        if (item && !item->parentWidget())
            delete item.data();
}

QList<ViewController *> GTabBar::tabViewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : tabViewControllers_)
        list.append(c.data());
    return list;
}

QList<GTabTabItem *> GTabBar::tabItemsArray() const
{
    QList<GTabTabItem *> list;
    for (const auto &i : tabItems_)
        list.append(i.data());
    return list;
}

void GTabBar::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Only the first appearance builds the bar; later ones just run the base class.
    if (tabBarHolder_)
        return;

    QWidget *root = view();
    auto *holder = new QWidget(root);
    holder->setObjectName(QStringLiteral("tabBarHolder"));
    holder->setGeometry(0, 400, 320, 460);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto *background = new platform::UIImageView(platform::UIImage::imageNamed(QStringLiteral("end_back.png")), holder);
    background->move(0, 0);
    tabBarHolder_ = holder;

    // There is no status bar on this platform, so the tab screens keep the full screen.
    for (auto it = tabViewControllers_.rbegin(); it != tabViewControllers_.rend(); ++it) {
        ViewController *c = it->data();
        if (!c)
            continue;
        if (auto *nav = qobject_cast<NavigationController *>(c))
            nav->setDelegate(this);
        c->view()->setParent(root);
        c->view()->setGeometry(QRect(QPoint(0, 0), screenSize()));
    }
    for (int i = tabItems_.size() - 1; i >= 0; --i) {
        GTabTabItem *item = tabItems_[i];
        if (!item)
            continue;
        item->setDelegate(this);
        item->setParent(holder);
        item->show();
        // The starting item is switched on here; initialTab switches every item on or off again
        // just after.
        if (i == initTab_)
            item->toggleOn(true);
    }
    initialTab(initTab_);
    holder->show();
    // Needed because the screens' views were added after the holder and would cover the bar.
    holder->raise();
}

// An index outside the tabs hides every screen and switches every item off, but is still recorded.
void GTabBar::initialTab(int index)
{
    activateController(index);
    activateTabItem(index);
    initTab_ = index;
}

// Only the chosen screen hears viewWillAppear; the others are hidden without viewWillDisappear.
void GTabBar::activateController(int index)
{
    for (int i = 0; i < tabViewControllers_.size(); ++i) {
        ViewController *c = tabViewControllers_[i];
        if (!c)
            continue;
        if (i == index) {
            c->view()->setHidden(false);
            c->viewWillAppear(false);
        } else {
            c->view()->setHidden(true);
        }
    }
}

void GTabBar::activateTabItem(int index)
{
    for (int i = 0; i < tabItems_.size(); ++i)
        if (tabItems_[i])
            tabItems_[i]->toggleOn(i == index);
}

// Matches by pointer. Tapping the third item switches it on, shows screen 2 and stores 2. An item
// not in the list switches every item off and leaves the screens and the setting as they were.
void GTabBar::selectedItem(GTabTabItem *item)
{
    for (int i = 0; i < tabItems_.size(); ++i) {
        GTabTabItem *candidate = tabItems_[i];
        if (!candidate)
            continue;
        if (candidate == item) {
            candidate->toggleOn(true);
            activateController(i);
            UserDefaults::setInteger(kSelectedTabKey, i);
        } else {
            candidate->toggleOn(false);
        }
    }
}

// Returns the first tab in order whose view is loaded and shown. The isViewLoaded check avoids
// asking a screen that has no view yet.
int GTabBar::visibleTab() const
{
    if (!tabBarHolder_)
        return -1;
    for (int i = 0; i < tabViewControllers_.size(); ++i) {
        ViewController *c = tabViewControllers_[i];
        if (c && c->isViewLoaded() && !c->view()->isHidden())
            return i;
    }
    return -1;
}

// For a navigation stack the event goes to its top screen, not to the stack itself.
ViewController *GTabBar::forwardTarget() const
{
    const int tab = visibleTab();
    if (tab < 0)
        return nullptr;
    ViewController *c = tabViewControllers_[tab];
    if (auto *nav = qobject_cast<NavigationController *>(c))
        return nav->topViewController();
    return c;
}

// Before the first appearance visibleTab() is -1, so nothing is forwarded. The base class's
// handler is not called here.
void GTabBar::viewWillAppear(bool animated)
{
    if (ViewController *target = forwardTarget())
        target->viewWillAppear(animated);
}

void GTabBar::viewWillDisappear(bool animated)
{
    if (ViewController *target = forwardTarget())
        target->viewWillDisappear(animated);
}
