/*
 * Builds widgets from interface files in the bundle's "ui" folder. Class names, with or without
 * the "platform::" prefix, are matched first against the listed platform widgets, then against
 * factories registered by full class name, and finally handed to QUiLoader. loadInterface opens
 * the file, builds it with a fresh loader and, given an owner, wires each button's "action" to a
 * slot of that owner. loadTopLevelObjects builds a file the same way and then detaches the root's
 * direct children, deleting the root. connectActions looks up the slot by name when connecting,
 * preferring the form that takes the sender.
 */
#include "platform/uikit/UiLoader.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabelExt.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMetaMethod>

namespace platform {

namespace {
QHash<QString, UiLoader::Factory> &factories()
{
    // One registry shared by all loaders; registering a name again replaces its factory, since
    // QHash::insert overwrites.
    static QHash<QString, UiLoader::Factory> map;
    return map;
}
} // namespace

UiLoader::UiLoader(QObject *parent) : QUiLoader(parent) {}

void UiLoader::registerClass(const QString &className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

QWidget *UiLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    QWidget *widget = nullptr;
    // mid(10) drops the ten characters of "platform::", so "platform::UIButton" becomes
    // "UIButton"; registered factories are still looked up by the full name.
    const QString bare = className.startsWith(QLatin1String("platform::")) ? className.mid(10) : className;
    if (bare == QLatin1String("UIButton"))
        widget = new UIButton(parent);
    else if (bare == QLatin1String("UIImageView"))
        widget = new UIImageView(parent);
    else if (bare == QLatin1String("UITableView"))
        widget = new UITableView(parent);
    else if (bare == QLatin1String("UIScrollView"))
        widget = new UIScrollView(parent);
    else if (bare == QLatin1String("UIPageControl"))
        widget = new UIPageControl(parent);
    else if (bare == QLatin1String("UISearchBar"))
        widget = new UISearchBar(parent);
    else if (bare == QLatin1String("UITextView"))
        widget = new UITextView(parent);
    // A label of an interface file shows texts given at run time; a
    // "textFormat" the file sets itself is applied after this.
    else if (bare == QLatin1String("QLabel"))
        widget = newLabel(parent);
    else if (const auto it = factories().constFind(className); it != factories().constEnd())
        widget = (*it)(parent);
    // Names not matched here are built by QUiLoader itself.
    if (!widget)
        return QUiLoader::createWidget(className, parent, name);
    // Widgets made here get the file's object name, which lookups by name on the built tree rely
    // on.
    widget->setObjectName(name);
    return widget;
}

QString UiLoader::interfacePath(const QString &name)
{
    return Bundle::pathForResource(QStringLiteral("ui/") + name + QStringLiteral(".ui"));
}

QWidget *UiLoader::loadInterface(const QString &name, QObject *owner, QWidget *parent)
{
    QFile file(interfacePath(name));
    // A file that is missing or cannot be opened gives nullptr without a log line; only a failed
    // build is logged.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    UiLoader loader;
    QWidget *root = loader.load(&file, parent);
    if (!root) {
        Log::write(QStringLiteral("Could not load interface %1: %2").arg(name, loader.errorString()));
        return nullptr;
    }
    if (owner)
        connectActions(root, owner);
    return root;
}

QList<QWidget *> UiLoader::loadTopLevelObjects(const QString &name, QObject *owner)
{
    // Loaded without an owner so that each detached object is connected once, below.
    QWidget *holder = loadInterface(name, nullptr);
    if (!holder)
        return {};
    // Only the holder's direct children; deeper widgets move along with their parents.
    const QList<QWidget *> objects = holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *object : objects) {
        // The position is saved before setParent(nullptr) makes the widget top-level, and restored
        // after.
        const QPoint at = object->pos();
        object->setParent(nullptr);
        object->move(at);
        if (owner)
            connectActions(object, owner);
    }
    // The holder is deleted only after its children have been detached, so they survive it.
    delete holder;
    return objects;
}

void UiLoader::connectActions(QWidget *root, QObject *owner)
{
    const QMetaObject *meta = owner->metaObject();
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString action = button->property("action").toString();
        if (action.isEmpty())
            continue;
        // For the action "done", the candidates are "done(QObject*)" and "done()".
        const QByteArray withSender = QMetaObject::normalizedSignature(
            (action + QStringLiteral("(QObject*)")).toLatin1().constData());
        const QByteArray bare = QMetaObject::normalizedSignature((action + QStringLiteral("()")).toLatin1().constData());
        const int withSenderIndex = meta->indexOfSlot(withSender.constData());
        const int bareIndex = meta->indexOfSlot(bare.constData());
        // With neither slot present the button is logged and left unconnected.
        if (withSenderIndex < 0 && bareIndex < 0) {
            Log::write(QStringLiteral("No action %1 for %2").arg(action, button->objectName()));
            continue;
        }
        // The slot indices are found once; on each click the QObject* form, if present, receives
        // the button. Using owner as the context ends the connection when the owner is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, owner, [owner, button, withSenderIndex, bareIndex] {
            const QMetaObject *m = owner->metaObject();
            if (withSenderIndex >= 0)
                m->method(withSenderIndex).invoke(owner, Qt::DirectConnection, Q_ARG(QObject *, button));
            else
                m->method(bareIndex).invoke(owner, Qt::DirectConnection);
        });
    }
}

} // namespace platform
