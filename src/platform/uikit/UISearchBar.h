#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace platform {

class UISearchBar;

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual void searchBarSearchButtonClicked(UISearchBar *searchBar) {}
    virtual void searchBarCancelButtonClicked(UISearchBar *searchBar) {}
    virtual void textDidChange(UISearchBar *searchBar, const QString &searchText) {}
};

// A text field for a search: a magnifier, a placeholder, the keyboard's search
// key (Return) and an optional cancel button.
class UISearchBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder)
    Q_PROPERTY(bool showsCancelButton READ showsCancelButton WRITE setShowsCancelButton)
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
public:
    explicit UISearchBar(QWidget *parent = nullptr);

    // Must be a QObject implementing UISearchBarDelegate; not owned.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &text);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &color);

    bool isFirstResponder() const;
    void becomeFirstResponder();
    // Ends editing: the keyboard goes away.
    void resignFirstResponder();

    // What the keyboard's search key and the cancel button do.
    void tapSearchButton();
    void tapCancelButton();

    QLineEdit *textField() const { return field_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    QPointer<QObject> delegate_;
    QLineEdit *field_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool showsCancel_ = false;
    QColor tint_ = QColor(52, 104, 170);
};

} // namespace platform
