#pragma once

#include <QObject>
#include <QString>
#include <QUiLoader>
#include <functional>

class QWidget;

namespace platform {

// Loads an interface file ("resources/ui/<Name>.ui") at run time. Besides Qt's
// own widgets it creates our UIButton, UIImageView, UITableView, UIScrollView,
// UIPageControl, UISearchBar and UITextView, and the classes registered by other layers. A button whose "action"
// property names a slot of the owner is connected to it (touch up inside).
class UiLoader : public QUiLoader {
    Q_OBJECT
public:
    explicit UiLoader(QObject *parent = nullptr);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // The interface file's widget, or nullptr when there is no such file.
    static QWidget *loadInterface(const QString &name, QObject *owner, QWidget *parent = nullptr);
    static QString interfacePath(const QString &name);

    // The top-level objects of an interface file that holds loose objects (a
    // table cell): the direct child widgets of the file's root, which is only
    // their holder and is dropped. The caller owns them. Empty when the file
    // cannot be read.
    static QList<QWidget *> loadTopLevelObjects(const QString &name, QObject *owner = nullptr);

    // Lets interface files name a class of a higher layer (a screen's own
    // views); the factory makes it under the parent.
    using Factory = std::function<QWidget *(QWidget *parent)>;
    static void registerClass(const QString &className, Factory factory);

    // Connects every button under root with an "action" property to that slot of owner.
    static void connectActions(QWidget *root, QObject *owner);
};

} // namespace platform
