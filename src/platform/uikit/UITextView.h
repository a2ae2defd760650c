#pragma once

#include <QPlainTextEdit>
#include <QPointer>

namespace platform {

class UITextView;

// A range of a text, in UTF-16 units like the phone's.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

// Asked before each change the user makes to a text view.
class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    // The range to be replaced and its replacement; false refuses the change.
    virtual bool shouldChangeTextInRange(UITextView *textView, const TextRange &range, const QString &text)
    {
        return true;
    }
};

// An editable, scrolling, multi-line text. Every change a user makes (typing,
// the return key, deleting, pasting, cutting, an input method's commit) is
// first offered to the delegate as a replacement of a range.
class UITextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit UITextView(QWidget *parent = nullptr);

    // Must be a QObject implementing UITextViewDelegate; not owned.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }

    // The change a user's input makes: asks the delegate and applies the
    // replacement when it agrees. Returns whether it was applied.
    bool replaceRange(const TextRange &range, const QString &text);

    // Gives up the keyboard (the input focus).
    void resignFirstResponder() { clearFocus(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool allowed(const TextRange &range, const QString &text);
    TextRange selection() const;

    QPointer<QObject> delegate_;
};

} // namespace platform
