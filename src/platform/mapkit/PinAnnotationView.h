#pragma once

#include "platform/mapkit/AnnotationView.h"

namespace platform {

// A pin standing on its point: without an image of its own it draws a red
// pin whose tip marks the coordinate.
class PinAnnotationView : public AnnotationView {
    Q_OBJECT
public:
    PinAnnotationView(std::shared_ptr<Annotation> annotation, const QString &reuseIdentifier,
                      QWidget *parent = nullptr);

    QPointF anchorOffset() const override { return centerOffset() + QPointF(0, -height() / 2.0); }

protected:
    QSize defaultSize() const override { return {22, 34}; }
    void paintDefault(QPainter &painter) override;
};

// The map's own marker for the user's position: a blue dot with a white rim.
class UserLocationView : public AnnotationView {
    Q_OBJECT
public:
    UserLocationView(std::shared_ptr<Annotation> annotation, QWidget *parent = nullptr);

protected:
    QSize defaultSize() const override { return {20, 20}; }
    void paintDefault(QPainter &painter) override;
};

} // namespace platform
