/*
 * A plain-text editor whose user edits all pass through replaceRange. That method checks the
 * range's bounds, asks the delegate through allowed, and then applies the replacement with a
 * cursor on the document. keyPressEvent turns Return, Backspace, Delete and printable text into a
 * range and its replacement. Cut is checked against the delegate and then done by the base class,
 * and every other key goes straight to the base class. Input method commits are checked against
 * the current selection and dropped when refused. Inserted mime text becomes a replacement of the
 * selection.
 */
#include "platform/uikit/UITextView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace platform {

UITextView::UITextView(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus rather than inserting a tab character.
    setTabChangesFocus(true);
}

TextRange UITextView::selection() const
{
    const QTextCursor cursor = textCursor();
    // Returned as a location and a length; with no selection the length is 0 at the caret.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

bool UITextView::allowed(const TextRange &range, const QString &text)
{
    // A delegate that is not a UITextViewDelegate, or that is gone (the QPointer is null), lets
    // every change through.
    auto *d = dynamic_cast<UITextViewDelegate *>(delegate_.data());
    return !d || d->shouldChangeTextInRange(this, range, text);
}

bool UITextView::replaceRange(const TextRange &range, const QString &text)
{
    const int size = toPlainText().size();
    // For a text of 5 units, the range {3, 2} passes and {4, 2} is refused before the delegate is
    // asked.
    if (range.location < 0 || range.length < 0 || range.location + range.length > size)
        return false;
    if (!allowed(range, text))
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(range.location);
    cursor.setPosition(range.location + range.length, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // After insertText the cursor sits at the end of the inserted text, so the caret follows the
    // change.
    setTextCursor(cursor);
    return true;
}

void UITextView::keyPressEvent(QKeyEvent *event)
{
    const TextRange sel = selection();
    const int size = toPlainText().size();
    std::optional<std::pair<TextRange, QString>> change;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        change = std::make_pair(sel, QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace) {
        // With a selection, Backspace removes it. Otherwise it removes the unit before the caret:
        // a caret at 4 gives {3, 1}, and a caret at 0 gives no change.
        if (sel.length > 0)
            change = std::make_pair(sel, QString());
        else if (sel.location > 0)
            change = std::make_pair(TextRange{sel.location - 1, 1}, QString());
    } else if (event->key() == Qt::Key_Delete) {
        // With no selection, Delete removes the unit after the caret; at the end of the text it
        // makes no change.
        if (sel.length > 0)
            change = std::make_pair(sel, QString());
        else if (sel.location < size)
            change = std::make_pair(TextRange{sel.location, 1}, QString());
    } else if (event->matches(QKeySequence::Cut)) {
        // Refused only when something would be removed and the delegate says no; otherwise the
        // base class cuts.
        if (sel.length > 0 && !allowed(sel, QString()))
            return;
        QPlainTextEdit::keyPressEvent(event);
        return;
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()
               && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        change = std::make_pair(sel, event->text());
    } else {
        // Moving the cursor, selecting, copying and pasting (offered on its own).
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (change)
        replaceRange(change->first, change->second);
    // Accepted even when the delegate refused or there was nothing to change, so the key does not
    // pass on to the parent.
    event->accept();
}

void UITextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !allowed(selection(), event->commitString())) {
        // The composition ends without its text.
        QInputMethodEvent dropped;
        QPlainTextEdit::inputMethodEvent(&dropped);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void UITextView::insertFromMimeData(const QMimeData *source)
{
    // Mime data without text inserts nothing.
    if (!source || !source->hasText())
        return;
    replaceRange(selection(), source->text());
}

} // namespace platform
