#pragma once

#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/StreetAddressOutlet.h"

namespace platform {
class UIButton;
} // namespace platform

// What the home, road and events tabs do alike: a list that loads behind a
// progress overlay under the city button, the search bar and the street
// address. On load it takes those outlets (the list with the screen as its data
// source and delegate) and lets a tap outside the search bar put the keyboard
// away; its buttons choose the city, log in and look the street up again, and
// the search bar's buttons open the search (for a screen that makes itself the
// bar's delegate).
class CameraListViewController : public platform::ViewController,
                                 public platform::ProgressHUDDelegate,
                                 public platform::UITableViewDataSource,
                                 public platform::UITableViewDelegate,
                                 public platform::UISearchBarDelegate,
                                 public StreetAddressOutlet {
    Q_OBJECT
public:
    void viewDidLoad() override;

    platform::UIButton *btn_city = nullptr;
    platform::UISearchBar *searchBar = nullptr;
    platform::UITableView *tav_list = nullptr;

    // Without a chosen city, the chooser is pushed.
    void loadCity();

    void searchBarSearchButtonClicked(platform::UISearchBar *bar) override;
    void searchBarCancelButtonClicked(platform::UISearchBar *bar) override;

public slots:
    // Pushes the city chooser.
    virtual void selectCity(QObject *sender = nullptr);
    void loginAction(QObject *sender = nullptr);
    void reloadLoaction(QObject *sender = nullptr);

protected:
    using platform::ViewController::ViewController;
};
