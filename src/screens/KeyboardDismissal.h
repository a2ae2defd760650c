#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
namespace platform {
class UISearchBar;
} // namespace platform

// Puts the keyboard away when a touch reaches the screen: a press on the
// screen's view or on any of its views (other than the search bar's own text
// field) makes the search bar give up the input focus. Lives with the view.
class KeyboardDismissal : public QObject {
    Q_OBJECT
public:
    static void install(QWidget *root, platform::UISearchBar *searchBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardDismissal(QWidget *root, platform::UISearchBar *searchBar);
    QPointer<platform::UISearchBar> searchBar_;
};
