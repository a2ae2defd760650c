#pragma once

#include "core/entity/Varlo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <optional>

// The cameras of a logged-in member, in the server's order; a tapped one
// plays as a member camera of the login city.
class LoginVarloListViewController : public platform::ViewController,
                                     public platform::ProgressHUDDelegate,
                                     public platform::UITableViewDataSource,
                                     public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit LoginVarloListViewController(const QString &nibName = QStringLiteral("LoginVarloListViewController"),
                                          QObject *parent = nullptr);

    // Set by the login screen before the push. The password is kept in memory
    // only, for the list request.
    QString userName;
    QString password;
    std::optional<QString> areaCode;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showHud();
    void hudWasHidden(platform::ProgressHUD *hud) override;
    void showVideo(const Varlo &varlo);

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    const QList<Varlo> &varloList() const { return varloList_; }

    platform::UITableView *tableView = nullptr;

public slots:
    void cancelBtnClick(QObject *sender = nullptr);
    void toLoginView(QObject *sender = nullptr);

private:
    QList<Varlo> varloList_;
    std::optional<platform::Error> error_;
};
