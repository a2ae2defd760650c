#include "platform/uikit/UiLoader.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <QAbstractButton>
#include <QFile>
#include <QMetaMethod>

namespace platform {

UiLoader::UiLoader(QObject *parent) : QUiLoader(parent) {}

QWidget *UiLoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    QWidget *widget = nullptr;
    if (className == QLatin1String("platform::UIButton") || className == QLatin1String("UIButton"))
        widget = new UIButton(parent);
    else if (className == QLatin1String("platform::UIImageView") || className == QLatin1String("UIImageView"))
        widget = new UIImageView(parent);
    if (!widget)
        return QUiLoader::createWidget(className, parent, name);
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

void UiLoader::connectActions(QWidget *root, QObject *owner)
{
    const QMetaObject *meta = owner->metaObject();
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString action = button->property("action").toString();
        if (action.isEmpty())
            continue;
        const QByteArray withSender = QMetaObject::normalizedSignature(
            (action + QStringLiteral("(QObject*)")).toLatin1().constData());
        const QByteArray bare = QMetaObject::normalizedSignature((action + QStringLiteral("()")).toLatin1().constData());
        const int withSenderIndex = meta->indexOfSlot(withSender.constData());
        const int bareIndex = meta->indexOfSlot(bare.constData());
        if (withSenderIndex < 0 && bareIndex < 0) {
            Log::write(QStringLiteral("No action %1 for %2").arg(action, button->objectName()));
            continue;
        }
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
