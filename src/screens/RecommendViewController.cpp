/*
 * Runs the feedback form. viewDidLoad takes the text view, type button and table outlets, and
 * starts on the opinion type. submit sends the text and chosen type in a HUD task; that task
 * stores the record only when the server reported no failure. hudWasHidden then alerts on a
 * failure or on a record that was not stored. After a send without failure it also empties the
 * form and pushes the thanks screen. A return key or a press on the background puts the keyboard
 * away.
 */
#include "screens/RecommendViewController.h"

#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIFont.h"
#include "screens/MyRecommendTable.h"
#include "screens/RecommendFinishViewController.h"
#include "screens/RecommendListViewController.h"
#include "screens/ScreenNavigation.h"

#include <QEvent>
#include <QPushButton>

using platform::ProgressHUD;

namespace {

const QString kSentNotStoredMessage = QStringLiteral("意见已提交，但本机无法保存此条反馈，将无法在本机查看回复");

// The last position at which the text may still grow.
constexpr int kLastInsertPosition = 200;

// The order is the type order: sheet button index i sets type i + 1, so the first word belongs to
// type 1.
const QStringList &typeWords()
{
    static const QStringList words{QStringLiteral("意见反馈"), QStringLiteral("投诉"), QStringLiteral("障碍申告")};
    return words;
}

} // namespace

RecommendViewController::RecommendViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

void RecommendViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    textView = outlet<platform::UITextView>("textView");
    btn_type = outlet<QPushButton>("btn_type");
    tableView = outlet<platform::UITableView>("tableView");
    if (textView) {
        textView->setFont(platform::UIFont::systemFontOfSize(15));
        textView->setDelegate(this);
    }
    // tag_ and the button title are kept in step afterwards by actionSheetClickedButtonAtIndex.
    tag_ = RecommendTypeOpinion;
    QPointer<RecommendViewController> self(this);
    // The row action goes through a guarded pointer, so it does nothing once this screen is gone.
    rows_ = new MyRecommendTable(tableView, [self] {
        if (self)
            self->showRecommendList();
    }, this);
    // The filter on the background view lets eventFilter put the keyboard away on a press there.
    view()->installEventFilter(this);
}

bool RecommendViewController::shouldChangeTextInRange(platform::UITextView *tv, const platform::TextRange &range,
                                                       const QString &text)
{
    // Return is never typed into the text; it only closes the keyboard.
    if (text == QLatin1String("\n")) {
        tv->resignFirstResponder();
        return false;
    }
    // Deleting is always allowed, so a text that grew past the limit (a paste
    // at the start) can be shortened again from its end.
    if (text.isEmpty())
        return true;
    // Insertions are allowed at positions 0 to 200: typing at location 200 is accepted and at 201
    // refused. The test is on the cursor position, not the resulting length, so a paste at
    // position 200 can still grow the text past 200 characters.
    return range.location <= kLastInsertPosition;
}

void RecommendViewController::typeSelected()
{
    if (textView)
        textView->resignFirstResponder();
    auto *sheet = new platform::UIActionSheet(QStringLiteral("请选择反馈类型"), QStringLiteral("取消"), QString(),
                                              typeWords());
    QPointer<RecommendViewController> self(this);
    // The callback goes through a guarded pointer, so a type chosen after this screen is gone is
    // ignored.
    sheet->clickedButtonAtIndex = [self](int index) {
        if (self)
            self->actionSheetClickedButtonAtIndex(index);
    };
    sheet->show();
}

void RecommendViewController::actionSheetClickedButtonAtIndex(int buttonIndex)
{
    // An index outside the three type words changes nothing. Index 2, for example, sets tag_ to 3
    // and shows the third word.
    if (buttonIndex < 0 || buttonIndex >= typeWords().size())
        return;
    tag_ = buttonIndex + 1;
    if (btn_type)
        btn_type->setText(typeWords().at(buttonIndex));
}

void RecommendViewController::submit()
{
    // A feedback under way is not sent a second time.
    if (HUD && HUD->isRunning())
        return;
    if (textView)
        textView->resignFirstResponder();
    const QString text = textView ? textView->text() : QString();
    if (text.isEmpty()) {
        UITools::easyAlert(QStringLiteral("请输入您的反馈信息"), QStringLiteral("确定"));
        return;
    }
    // An earlier HUD still referenced here is scheduled for deletion before the new one takes its
    // place.
    if (HUD)
        HUD->deleteLater();
    HUD = new ProgressHUD(view());
    HUD->addToView();
    HUD->setDelegate(this);
    HUD->setLabelText(QStringLiteral("反馈提交中，请稍候..."));
    HUD->tag = 0;

    QPointer<RecommendViewController> self(this);
    // The type is copied by value into the task, so a change on the sheet during the upload does
    // not alter what is sent.
    const int type = tag_;
    HUD->showWhileExecuting([self, text, type]() -> ProgressHUD::Commit {
        const RecommendEntity item = RecommendEntity::recommendWithMsg(text, type);
        std::optional<platform::Error> failure;
        RecommedHelper::submitRecommendToServer(item, &failure);
        // The store is written only when sending reported no failure. notStored is therefore true
        // only when sending succeeded and storing failed.
        const bool notStored = !failure && !RecommedHelper::addRecommendToDB(item);
        // The returned closure writes the outcome into the screen, where hudWasHidden reads it.
        return [self, failure, notStored] {
            self->error = failure;
            self->notStored_ = notStored;
        };
    });
}

void RecommendViewController::hudWasHidden(ProgressHUD *hud)
{
    // Forgetting the finished HUD means submit's running check no longer blocks the next send.
    if (hud == HUD)
        HUD = nullptr;
    if (error) {
        // The error is cleared for the next try, and the form keeps its text so the user can send
        // it again.
        error.reset();
        UITools::easyAlert(QStringLiteral("意见提交失败，请确保手机可以正常访问网络!"), QStringLiteral("确定"));
        return;
    }
    // Sent, but without its record the answer can never be asked for here:
    // the user must not think it can be followed.
    if (notStored_) {
        notStored_ = false;
        UITools::easyAlert(kSentNotStoredMessage, QStringLiteral("确定"));
    }
    // The server has it: back from the thanks, the form is a fresh one, so
    // nothing is sent twice.
    if (textView)
        textView->setText(QString());
    // Passing the opinion type's sheet index resets tag_ and the button title together.
    actionSheetClickedButtonAtIndex(RecommendTypeOpinion - 1);
    if (platform::NavigationController *nav = navigationController())
        nav->pushViewController(new RecommendFinishViewController, true);
}

void RecommendViewController::showRecommendList()
{
    if (platform::NavigationController *nav = navigationController())
        nav->pushViewController(new RecommendListViewController, true);
}

void RecommendViewController::backAction()
{
    popScreen(this);
}

bool RecommendViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the background view itself count, because the filter was installed on that
    // view alone.
    if (watched == view() && event->type() == QEvent::MouseButtonPress && textView)
        textView->resignFirstResponder();
    // The event is not consumed here; the base class filter decides what happens to it.
    return platform::ViewController::eventFilter(watched, event);
}
