#pragma once

#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/ViewController.h"

#include <QPointer>
#include <optional>

class QPushButton;
class MyRecommendTable;

// The feedback form: the type of the feedback, its text, the submit button and
// the row that leads to the user's own feedback. A text is stored on this
// machine only once the feedback server has taken it.
class RecommendViewController : public platform::ViewController,
                                public platform::UITextViewDelegate,
                                public platform::ProgressHUDDelegate {
    Q_OBJECT
public:
    explicit RecommendViewController(const QString &nibName = QStringLiteral("RecommendViewController"),
                                     QObject *parent = nullptr);

    void viewDidLoad() override;

    // The chosen feedback type (RecommendType).
    int tag() const { return tag_; }

    bool shouldChangeTextInRange(platform::UITextView *textView, const platform::TextRange &range,
                                 const QString &text) override;
    // The type sheet's answer.
    void actionSheetClickedButtonAtIndex(int buttonIndex);
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // The row "我的反馈" was chosen.
    void showRecommendList();

    platform::UITextView *textView = nullptr;
    QPushButton *btn_type = nullptr;
    platform::UITableView *tableView = nullptr;

public slots:
    void typeSelected();
    void submit();
    void backAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int tag_ = 1;
    QPointer<platform::ProgressHUD> HUD;
    std::optional<platform::Error> error;
    // The server took the feedback but the feedback store could not keep it.
    bool notStored_ = false;
    MyRecommendTable *rows_ = nullptr;
};
