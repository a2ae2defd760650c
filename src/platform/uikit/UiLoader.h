#pragma once

#include <QObject>
#include <QString>
#include <QUiLoader>

class QWidget;

namespace platform {

// Loads an interface file ("resources/ui/<Name>.ui") at run time. Besides Qt's
// own widgets it creates our UIButton and UIImageView. A button whose "action"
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

    // Connects every button under root with an "action" property to that slot of owner.
    static void connectActions(QWidget *root, QObject *owner);
};

} // namespace platform
