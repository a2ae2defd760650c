#include "screens/MemberLoginViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/ScreenNavigation.h"

#include <QLineEdit>

using platform::ProgressHUD;

namespace {

constexpr int kCityTag = 1;
constexpr int kLoginTag = 2;

// How far the form moves up while the keyboard is shown.
constexpr double kKeyboardOffset = 107;

} // namespace

MemberLoginViewController::MemberLoginViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

MemberLoginViewController::~MemberLoginViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MemberLoginViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    txf_userName = outlet<QLineEdit>("txf_userName");
    txf_password = outlet<QLineEdit>("txf_password");
    btn_remember = outlet<platform::UIButton>("btn_remember");
    btn_city = outlet<platform::UIButton>("btn_city");
    scrollView = outlet<platform::UIScrollView>("scrollView");
    if (scrollView) {
        // The form's widgets come from the interface file as the scroll view's
        // own children; they scroll as its content.
        const auto children = scrollView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (child == scrollView->contentView())
                continue;
            const QPoint at = child->pos();
            scrollView->addSubview(child);
            child->move(at);
        }
        scrollView->setContentSize(QSizeF(scrollView->width(), scrollView->height() + kKeyboardOffset));
    }
    for (QLineEdit *field : {txf_userName, txf_password}) {
        if (field)
            connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
    }
    // A password the user types is not replaced by a remembered one arriving late.
    if (txf_password)
        connect(txf_password, &QLineEdit::textEdited, this, [this] { ++passwordFill_; });
    fetchCities(false);
}

void MemberLoginViewController::viewWillAppear(bool)
{
    if (!observingKeyboard_) {
        platform::watchKeyboard();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::kKeyboardDidShowNotification, [this](const QVariantMap &) { keyboardWasShown(); });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::kKeyboardDidHideNotification, [this](const QVariantMap &) { keyboardWasHidden(); });
        observingKeyboard_ = true;
    }
    platform::UIApplication::setTabBarHidden(true);
    if (!CoreManager::isAllowMember()) {
        showRemembered(false);
        return;
    }
    showRemembered(true);
    if (txf_userName)
        txf_userName->setText(CoreManager::getLastUserName().value_or(QString()));
    fillRememberedPassword();
    if (const std::optional<Area> area = CoreManager::getLastLoginArea())
        setLoginArea(*area);
}

void MemberLoginViewController::viewWillDisappear(bool)
{
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kKeyboardDidShowNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kKeyboardDidHideNotification);
    observingKeyboard_ = false;
    platform::UIApplication::setTabBarHidden(false);
}

void MemberLoginViewController::keyboardWasShown()
{
    if (scrollView)
        scrollView->setContentOffset(QPointF(0, kKeyboardOffset), true);
}

void MemberLoginViewController::keyboardWasHidden()
{
    // With the panel gone the fields are in sight again at rest; a form left up
    // would keep its first rows under the title bar.
    if (scrollView)
        scrollView->setContentOffset(QPointF(0, 0), true);
}

bool MemberLoginViewController::textFieldShouldReturn(QLineEdit *textField)
{
    if (textField == txf_userName && txf_password)
        txf_password->setFocus();
    else if (textField == txf_password)
        login();
    return true;
}

void MemberLoginViewController::loginAction(QObject *)
{
    login();
}

void MemberLoginViewController::login()
{
    // One login at a time: a Return that reaches the form while one runs does nothing.
    if (ProgressHUD::isRunning(view(), kLoginTag))
        return;
    const QString userName = txf_userName ? txf_userName->text() : QString();
    const QString password = txf_password ? txf_password->text() : QString();
    if (userName.isEmpty()) {
        UITools::easyAlert(QStringLiteral("请输入用户名"), QStringLiteral("确定"));
        return;
    }
    if (password.isEmpty()) {
        UITools::easyAlert(QStringLiteral("请输入密码"), QStringLiteral("确定"));
        return;
    }
    if (scrollView)
        scrollView->setContentOffset(QPointF(0, 0), true);
    if (txf_password)
        txf_password->clearFocus();
    if (!loginArea_) {
        UITools::easyAlert(QStringLiteral("请选择城市"), QStringLiteral("确定"));
        return;
    }
    showHud(userName, password, loginArea_->areaCode.value_or(QString()));
}

void MemberLoginViewController::showHud(const QString &userName, const QString &password, const QString &areaCode)
{
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->tag = kLoginTag;
    hud->setLabelText(QStringLiteral("正在验证用户身份..."));
    QPointer<MemberLoginViewController> self(this);
    hud->showWhileExecuting([self, userName, password, areaCode]() -> ProgressHUD::Commit {
        CoreManager manager;
        manager.authenticationByUserName(userName, password, areaCode);
        return [self, error = manager.error] { self->error_ = error; };
    });
}

void MemberLoginViewController::hudWasHidden(ProgressHUD *hud)
{
    if (hud->tag != kLoginTag)
        return;
    if (UITools::alertError(error_))
        return;
    if (!loginArea_)
        return;
    const QString userName = txf_userName ? txf_userName->text() : QString();
    const QString password = txf_password ? txf_password->text() : QString();
    if (CoreManager::isAllowMember()) {
        CoreManager::setLastUserName(userName);
        CoreManager::addLastLoginArea(*loginArea_);
        // The login goes on at once; the password is kept when the secret
        // service answers. Without one (or with one that does not answer) it
        // is not kept anywhere, and the user should know it will have to be
        // typed again.
        CoreManager::storeLastPassword(password, nullptr, [](bool remembered) {
            if (!remembered)
                UITools::easyAlert(QStringLiteral("本机没有可用的密钥服务，密码未能记住"), QStringLiteral("确定"));
        });
    }
    auto *list = new LoginVarloListViewController(QStringLiteral("LoginVarloListViewController"));
    list->userName = userName;
    list->password = password;
    list->areaCode = loginArea_->areaCode;
    pushScreen(this, list);
}

void MemberLoginViewController::remberBtnClicked(QObject *)
{
    const bool on = !CoreManager::isAllowMember();
    showRemembered(on);
    CoreManager::setAllowMember(on);
    // A password the user no longer wants kept is not kept; the user name and
    // the city may stay.
    if (!on) {
        ++passwordFill_;
        CoreManager::forgetLastPassword();
    }
}

void MemberLoginViewController::fillRememberedPassword()
{
    // The secret service may take its time, or never answer: the form is
    // usable meanwhile, and only the latest appearance's answer fills the field.
    const int fill = ++passwordFill_;
    CoreManager::loadLastPassword(this, [this, fill](const CoreManager::Text &password) {
        if (fill == passwordFill_ && txf_password)
            txf_password->setText(password.value_or(QString()));
    });
}

void MemberLoginViewController::showRemembered(bool on)
{
    if (btn_remember)
        btn_remember->setImage(platform::UIImage::imageNamed(on ? QStringLiteral("member_checkBox_yes.png")
                                                                 : QStringLiteral("member_checkBox_no.png")),
                               platform::UIButton::Normal);
}

void MemberLoginViewController::selectCity(QObject *)
{
    // The sheet has no cancel button: an empty one could not be closed. The
    // cities are asked for again and the sheet comes when they are there.
    if (areaArray_.isEmpty()) {
        fetchCities(true);
        return;
    }
    showCitySheet();
}

void MemberLoginViewController::showCitySheet()
{
    QStringList names;
    for (const Area &area : areaArray_)
        names.append(area.areaName.value_or(QString()));
    auto *sheet = new platform::UIActionSheet(QStringLiteral("选择城市"), QString(), QString(), names);
    QPointer<MemberLoginViewController> self(this);
    sheet->clickedButtonAtIndex = [self, sheet](int index) {
        if (self)
            self->actionSheet(sheet, index);
    };
    sheet->show();
}

void MemberLoginViewController::actionSheet(platform::UIActionSheet *, int buttonIndex)
{
    if (buttonIndex < 0 || buttonIndex >= areaArray_.size())
        return;
    setLoginArea(areaArray_.at(buttonIndex));
}

void MemberLoginViewController::setLoginArea(const Area &area)
{
    loginArea_ = area;
    if (btn_city)
        btn_city->setText(area.areaName.value_or(QString()));
}

void MemberLoginViewController::fetchCities(bool thenShowSheet)
{
    if (fetchingCities_)
        return;
    fetchingCities_ = true;
    // Made over the view but not added: no overlay, the form stays usable.
    auto *hud = new ProgressHUD(view());
    hud->setDelegate(this);
    hud->tag = kCityTag;
    QPointer<MemberLoginViewController> self(this);
    hud->showWhileExecuting([self, thenShowSheet]() -> ProgressHUD::Commit {
        CoreManager manager;
        const QList<Area> cities = manager.queryCitysByProvincesCode(kLoginProvince);
        const bool failed = manager.error.has_value();
        return [self, cities, failed, thenShowSheet] {
            self->fetchingCities_ = false;
            // A failed fetch is not reported: the list stays as it was.
            if (!failed)
                self->areaArray_ = cities;
            if (thenShowSheet && !self->areaArray_.isEmpty() && self->view()->isVisible())
                self->showCitySheet();
        };
    });
}

void MemberLoginViewController::cancelAction(QObject *)
{
    popScreen(this);
}
