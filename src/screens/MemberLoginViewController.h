#pragma once

#include "core/entity/Area.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <optional>

class QLineEdit;
namespace platform {
class UIActionSheet;
class UIButton;
class UIScrollView;
} // namespace platform

// The member login: user name, password and the city of the member's account
// (one of the cities of Fujian), remembered on request. A login the server
// accepts opens the member's camera list.
//
// The password lives in the field, in the login task while it runs and, only
// while remembering is on, in the system's secret store; never in the settings
// or the log.
class MemberLoginViewController : public platform::ViewController, public platform::ProgressHUDDelegate {
    Q_OBJECT
public:
    explicit MemberLoginViewController(const QString &nibName = QStringLiteral("MemberLoginViewController"),
                                       QObject *parent = nullptr);
    ~MemberLoginViewController() override;

    // The province whose cities a member may log in to.
    static inline const QString kLoginProvince = QStringLiteral("350000");

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Moves the form up so the fields stay above the keyboard.
    void keyboardWasShown();
    // Puts the form back when the keyboard has gone.
    void keyboardWasHidden();
    // Checks the input and logs in in the background.
    void login();
    // The return key of a field: on to the password, or log in. Always YES.
    bool textFieldShouldReturn(QLineEdit *textField);
    void showHud(const QString &userName, const QString &password, const QString &areaCode);
    void hudWasHidden(platform::ProgressHUD *hud) override;
    // The city sheet's answer.
    void actionSheet(platform::UIActionSheet *sheet, int buttonIndex);

    const QList<Area> &areaArray() const { return areaArray_; }
    const std::optional<Area> &loginArea() const { return loginArea_; }

    QLineEdit *txf_userName = nullptr;
    QLineEdit *txf_password = nullptr;
    platform::UIButton *btn_remember = nullptr;
    platform::UIButton *btn_city = nullptr;
    platform::UIScrollView *scrollView = nullptr;

public slots:
    void remberBtnClicked(QObject *sender = nullptr);
    void selectCity(QObject *sender = nullptr);
    void loginAction(QObject *sender = nullptr);
    void cancelAction(QObject *sender = nullptr);

private:
    void fetchCities(bool thenShowSheet);
    void showCitySheet();
    void showRemembered(bool on);
    // Asks the secret store for the remembered password; it fills the field
    // when it comes, unless the user typed or turned remembering off meanwhile.
    void fillRememberedPassword();
    void setLoginArea(const Area &area);

    QList<Area> areaArray_;
    std::optional<Area> loginArea_;
    std::optional<platform::Error> error_;
    bool fetchingCities_ = false;
    bool observingKeyboard_ = false;
    int passwordFill_ = 0;
};
