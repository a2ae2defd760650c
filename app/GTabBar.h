#pragma once

#include "GTabTabItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QPointer>

// The bottom tab bar: shows one of its tab screens at a time under a bar of
// image buttons, and remembers the chosen tab under "SelectedTAB".
class GTabBar : public platform::ViewController,
                public GTabTabItemDelegate,
                public platform::NavigationControllerDelegate {
    Q_OBJECT
public:
    // Takes the tab screens (owned) and the items (owned by the bar once it is built).
    GTabBar(const QList<platform::ViewController *> &tabViewControllers, const QList<GTabTabItem *> &tabItems,
            int initialTab, QObject *parent = nullptr);
    ~GTabBar() override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void initialTab(int index);
    void activateController(int index);
    void activateTabItem(int index);
    void selectedItem(GTabTabItem *item) override;

    // The bar; nullptr until the first appearance. Screens hide it while they are shown.
    QWidget *tabBarHolder() const { return tabBarHolder_; }
    QList<platform::ViewController *> tabViewControllers() const;
    QList<GTabTabItem *> tabItemsArray() const;
    int initTab() const { return initTab_; }
    // The tab whose screen is visible now; -1 before the first appearance.
    int visibleTab() const;

    static inline const QString kSelectedTabKey = QStringLiteral("SelectedTAB");

private:
    // The top screen of the visible tab: the one that hears the forwarded appearance events.
    platform::ViewController *forwardTarget() const;

    QList<QPointer<platform::ViewController>> tabViewControllers_;
    QList<QPointer<GTabTabItem>> tabItems_;
    QPointer<QWidget> tabBarHolder_;
    int initTab_ = 0;
};
