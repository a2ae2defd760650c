/*
 * Clones widget trees loaded from an interface file without reading the file again.
 * copyChildWidgets walks a source's direct children and uses makeLike to make a widget of the same
 * class for each. It then copies that child's look with copyWidgetLook and recurses into the
 * child, so the copy keeps classes, order and nesting. A child whose class cannot be made is
 * skipped, along with everything under it.
 */
#include "platform/uikit/WidgetCopy.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UiLoader.h"

#include <QLabel>
#include <QVariant>

namespace platform {

namespace {

// Compares exact meta-objects, so a subclass of QLabel or UIButton is not made as its base class
// but goes to the loader under its own class name.
QWidget *makeLike(const QWidget *source, QWidget *parent)
{
    // The plain classes a row is made of directly; the loader knows the rest
    // (our own classes, those other layers registered, and Qt's).
    const QMetaObject *meta = source->metaObject();
    if (meta == &QLabel::staticMetaObject)
        return new QLabel(parent);
    if (meta == &UIButton::staticMetaObject)
        return new UIButton(parent);
    if (meta == &UIImageView::staticMetaObject)
        return new UIImageView(parent);
    if (meta == &QWidget::staticMetaObject)
        return new QWidget(parent);
    // One loader is created on first use and kept for the life of the process, so later copies
    // reuse it.
    static UiLoader *loader = new UiLoader;
    QString className = QString::fromLatin1(meta->className());
    // Meta class names carry the namespace, so "platform::X" becomes "X", dropping the 10
    // characters of "platform::" before asking the loader.
    if (className.startsWith(QLatin1String("platform::")))
        className = className.mid(10);
    return loader->createWidget(className, parent, source->objectName());
}

} // namespace

void copyWidgetLook(const QWidget *source, QWidget *target)
{
    // Polishing first applies the source's style sheet, so the font and palette read below are the
    // styled ones the copy must carry.
    source->ensurePolished();
    target->setObjectName(source->objectName());
    target->setGeometry(source->geometry());
    // Only what differs from a new widget's own: each change is told to the
    // widget and its children, and a row has many widgets.
    if (source->font().resolveMask())
        target->setFont(source->font());
    if (source->palette().resolveMask())
        target->setPalette(source->palette());
    if (source->autoFillBackground())
        target->setAutoFillBackground(true);
    if (source->testAttribute(Qt::WA_TranslucentBackground))
        target->setAttribute(Qt::WA_TranslucentBackground);
    if (source->isHidden() != target->isHidden())
        target->setHidden(source->isHidden());
    for (const QByteArray &name : source->dynamicPropertyNames())
        target->setProperty(name.constData(), source->property(name.constData()));

    if (auto *from = qobject_cast<const QLabel *>(source)) {
        if (auto *to = qobject_cast<QLabel *>(target)) {
            to->setTextFormat(from->textFormat());
            to->setText(from->text());
            to->setWordWrap(from->wordWrap());
            to->setAlignment(from->alignment());
            to->setMargin(from->margin());
            to->setIndent(from->indent());
        }
    }
    if (auto *from = qobject_cast<const UIButton *>(source)) {
        if (auto *to = qobject_cast<UIButton *>(target)) {
            // Only states that have an image set are copied, so the target keeps its own defaults
            // for the rest.
            for (UIButton::State state : {UIButton::Normal, UIButton::Highlighted, UIButton::Selected}) {
                if (!from->image(state).isNull())
                    to->setImage(from->image(state), state);
                if (!from->backgroundImage(state).isNull())
                    to->setBackgroundImage(from->backgroundImage(state), state);
            }
            to->setText(from->text());
            to->setTitleColor(from->titleColor());
            to->setSelected(from->isSelected());
        }
    }
    if (auto *from = qobject_cast<const UIImageView *>(source)) {
        if (auto *to = qobject_cast<UIImageView *>(target)) {
            to->setImage(from->image());
            to->setCentred(from->isCentred());
        }
    }
}

void copyChildWidgets(const QWidget *source, QWidget *target)
{
    for (const QWidget *child : source->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        QWidget *copy = makeLike(child, target);
        if (!copy)
            continue;
        // The look, including geometry, font and palette, is set on the copy before its own
        // children are made under it.
        copyWidgetLook(child, copy);
        copyChildWidgets(child, copy);
    }
}

} // namespace platform
