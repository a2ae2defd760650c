#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

namespace platform {

// Watches the touches (mouse presses) that reach one view and tells when a
// gesture is recognised. A recognizer is a child of its view and goes with it;
// it lets the events through, so the view's own controls keep working.
class UIGestureRecognizer : public QObject {
    Q_OBJECT
public:
    explicit UIGestureRecognizer(QWidget *view);
    ~UIGestureRecognizer() override;

    QWidget *view() const { return view_.data(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The recognizers attached to a view, in the order they were added.
    static QList<UIGestureRecognizer *> recognizersOf(const QWidget *view);

signals:
    // The gesture happened; the target's action runs from here.
    void recognized(platform::UIGestureRecognizer *recognizer);
    // The touches that began a gesture did not make it.
    void failed(platform::UIGestureRecognizer *recognizer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void touchBegan(const QPoint &pos) = 0;
    virtual void touchMoved(const QPoint &pos) = 0;
    virtual void touchEnded(const QPoint &pos) = 0;
    // Drops whatever sequence is under way (disabled, view hidden).
    virtual void reset() = 0;

    // Movement under this many points still counts as a tap.
    static constexpr int kTapSlop = 10;

private:
    QPointer<QWidget> view_;
    bool enabled_ = true;
    bool tracking_ = false;
};

} // namespace platform
