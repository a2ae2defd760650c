#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace platform {

class AnnotationView;

// The map's standard callout: the selected annotation's title and subtitle in
// a rounded bubble above the pin, with the pin's right accessory view inside.
// A tap on the bubble outside the accessory is reported through tapped().
class CalloutBubble : public QWidget {
    Q_OBJECT
public:
    explicit CalloutBubble(QWidget *parent);

    void showFor(AnnotationView *view);
    // Gives the accessory back to its pin and hides.
    void dismiss();
    AnnotationView *annotationView() const { return view_; }
    // Places the bubble's pointer on the point (map view coordinates).
    void placeAt(const QPointF &tip);

signals:
    void tapped(AnnotationView *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutContent();

    QPointer<AnnotationView> view_;
    QPointer<QWidget> accessory_;
    QLabel *title_;
    QLabel *subtitle_;
    bool pressed_ = false;
};

} // namespace platform
