/*
 * Draws a map-wide callout bubble for a parent pin, positions it and pops it in. prepareFrameSize
 * sets the height from contentHeight_ and offsetFromParent_. prepareOffset sets the centre offset
 * from the parent pin's position in the map, and prepareContentFrame fits the lazily made content
 * view inside. When the view is added to a superview, it first scrolls the map through
 * adjustMapRegionIfNeeded and then runs three chained animations that change scale_ and
 * transform_. paintEvent applies that transform before drawing the shadow, the fill, the outline
 * and the gloss.
 */
#include "platform/mapkit/CalloutMapAnnotationView.h"

#include "platform/mapkit/MapView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QVariantAnimation>
#include <cmath>

namespace platform {

namespace {

constexpr double kLineWidth = 1.0;
// Corner radius of the bubble, also used for the gloss's top corners.
constexpr double kRadius = 7.0;
// The shadow image gets a margin of twice this on each side and is blurred with a box radius of
// half this, 3 pixels.
constexpr double kShadowBlur = 6.0;

// A box blur run three times comes close to a Gaussian of about the radius.
void blurAlpha(QImage &image, int radius)
{
    // A radius below 1 leaves the image untouched.
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // One scratch buffer, long enough for a row or a column, holds the unblurred alphas, because
    // the image is overwritten in place.
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        // Horizontal pass: each row becomes a running mean of 2*radius+1 alphas. The colour
        // channels are set to black and only alpha carries over.
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = qAlpha(row[x]);
            int sum = 0;
            // Seeds the window centred on x = 0, repeating the edge pixel for positions left of
            // the image.
            for (int x = -radius; x <= radius; ++x)
                sum += line[size_t(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                const int a = sum / (2 * radius + 1);
                row[x] = qRgba(0, 0, 0, a);
                // Slides the window one step by adding the entering sample and dropping the
                // leaving one, both clamped to the edges, so each pixel costs the same whatever
                // the radius. Example: with radius 3 the mean covers 7 samples, and at x = 0 four
                // of them are the edge pixel.
                sum += line[size_t(std::min(x + radius + 1, w - 1))] - line[size_t(std::max(x - radius, 0))];
            }
        }
        // Vertical pass: the same running mean down each column, reading the alphas the horizontal
        // pass wrote.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[size_t(std::clamp(y, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(y + radius + 1, h - 1))] - line[size_t(std::max(y - radius, 0))];
            }
        }
    }
}

QTransform scaleAbout(const QSizeF &size, double k, double tx, double ty)
{
    // Scale about the view's centre, then the translation.
    QTransform t;
    // Qt applies the last-added step to a point first: shift the centre to the origin, scale by k,
    // then move back to the centre plus (tx, ty). Example: size 320x108 and k 0.5 with no
    // translation maps (0,0) to (80,27).
    t.translate(size.width() / 2.0 + tx, size.height() / 2.0 + ty);
    t.scale(k, k);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    return t;
}

} // namespace

CalloutMapAnnotationView::CalloutMapAnnotationView(std::shared_ptr<Annotation> annotation,
                                                   const QString &reuseIdentifier, QWidget *parent)
    : AnnotationView(std::move(annotation), reuseIdentifier, parent)
{
    // Only the bubble's path is painted, so the rest of the map-wide frame lets the map show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CalloutMapAnnotationView::~CalloutMapAnnotationView()
{
    // A running pop-in is stopped before the view goes away.
    if (animation_)
        animation_->stop();
    parentAnnotationView_ = nullptr;
    mapView_ = nullptr;
}

QWidget *CalloutMapAnnotationView::contentView()
{
    if (!contentView_) {
        // Made as a child so it moves with the callout. It is sized by prepareContentFrame.
        contentView_ = new QWidget(this);
        contentView_->setAttribute(Qt::WA_TranslucentBackground);
        contentView_->setAutoFillBackground(false);
        prepareContentFrame();
        // Shown once the pop-in has come to rest.
        contentView_->setVisible(scale_ == 1.0);
    }
    return contentView_;
}

void CalloutMapAnnotationView::setAnnotation(std::shared_ptr<Annotation> annotation)
{
    // A new annotation reruns the geometry in this order: the frame height first, because
    // prepareOffset reads height() and prepareContentFrame reads rect().
    AnnotationView::setAnnotation(std::move(annotation));
    prepareFrameSize();
    prepareOffset();
    prepareContentFrame();
    update();
}

void CalloutMapAnnotationView::didMoveToSuperview()
{
    // The map is scrolled before the pop-in starts, so animateIn records the frame as it is after
    // adjustMapRegionIfNeeded has moved it.
    adjustMapRegionIfNeeded();
    animateIn();
}

// The bubble takes no touches of its own (its content may): a press on it
// goes on to the map rather than selecting anything.
void CalloutMapAnnotationView::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}

void CalloutMapAnnotationView::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

// ---- geometry

void CalloutMapAnnotationView::prepareFrameSize()
{
    if (!mapView_)
        return;
    // The height is the content plus 8 and 6 pixels of frame, plus the pointer's reach.
    // offsetFromParent_.y is negative, so the defaults give 80 + 8 + 6 + 14 = 108, the default
    // size's height.
    const double height = contentHeight_ + 8 + 6 - offsetFromParent_.y();
    // The width becomes the whole map's and the position is kept. Without a map nothing changes.
    setGeometry(QRect(pos(), QSize(mapView_->width(), int(std::lround(height)))));
}

double CalloutMapAnnotationView::relativeParentXPosition() const
{
    // With no parent or no map, only the offset's x remains, as if the pin sat at x = 0.
    if (!parentAnnotationView_ || !mapView_)
        return offsetFromParent_.x();
    // The parent's frame origin, from its superview into the map.
    const QWidget *holder = parentAnnotationView_->parentWidget();
    const QPoint origin = parentAnnotationView_->pos();
    // Maps the pin's origin from its holder through global coordinates into the map, whatever
    // widget holds the pin.
    const QPoint p = holder ? mapView_->mapFromGlobal(holder->mapToGlobal(origin)) : origin;
    return p.x() + offsetFromParent_.x();
}

void CalloutMapAnnotationView::prepareOffset()
{
    if (!mapView_)
        return;
    const double parentHeight = parentAnnotationView_ ? parentAnnotationView_->height() : 0.0;
    // Example: map width 320, pin at x 100 and offset x 8. The relative x is 108, so the offset is
    // 160 - 108 = 52.
    const double x = mapView_->width() / 2.0 - relativeParentXPosition();
    // Raises the bubble above the pin by half of each view's height, then shifts it by
    // offsetFromParent_.y (negative by default) and 6 pixels.
    const double y = -(height() / 2.0 + parentHeight / 2.0) + offsetFromParent_.y() + 6;
    setCenterOffset(QPointF(x, y));
}

void CalloutMapAnnotationView::prepareContentFrame()
{
    if (!contentView_)
        return;
    const QRect b = rect();
    // Insets the content 10 pixels on each side and 3 from the top. Its height is contentHeight_,
    // not the frame's.
    contentView_->setGeometry(b.x() + 10, b.y() + 3, b.width() - 20, int(std::lround(contentHeight_)));
}

void CalloutMapAnnotationView::adjustMapRegionIfNeeded()
{
    if (!mapView_ || !parentAnnotationView_)
        return;
    const double x = relativeParentXPosition();
    const double w = width();
    const double h = height();
    double xs = 0;
    // Keeps the pointer at least 38 pixels from either side of the bubble; xs is the pixel
    // distance the map must move sideways. Example: a pointer at x 20 gives xs = 18.
    if (x < 38)
        xs = 38 - x;
    else if (x > w - 38)
        xs = (w - 38) - x;

    // The map's top-left corner as the pin sees it.
    const QPointF o = parentAnnotationView_->mapFromGlobal(mapView_->mapToGlobal(QPoint(0, 0)));
    // topRoom is the space above the bubble, whose top reaches h - 6 above the pin's top. Below 7,
    // ys is the positive shortfall.
    const double topRoom = -(o.y() + h - 6);
    // bottomRoom is the space from the pin's bottom to the map's bottom. Below 10, ys is negative.
    const double bottomRoom = mapView_->height() + o.y() - parentAnnotationView_->height();
    double ys = 0;
    // The top takes precedence; the bottom is checked only when there is room above.
    if (topRoom < 7)
        ys = 7 - topRoom;
    else if (bottomRoom < 10)
        ys = -(10 - bottomRoom);

    if (xs == 0 && ys == 0)
        return;
    const CoordinateRegion region = mapView_->region();
    // A map that spans no degrees has no scale to scroll by.
    if (!(region.span.longitudeDelta > 0) || !(region.span.latitudeDelta > 0))
        return;
    // Pixels per degree on each axis from the current region, used to turn the pixel shortfalls
    // into degrees. The span is treated as linear.
    const double longitudePoints = mapView_->width() / region.span.longitudeDelta;
    const double latitudePoints = mapView_->height() / region.span.latitudeDelta;
    const GeoCoordinate centre = region.center;
    // A positive xs lowers the longitude, which moves the content right. A positive ys raises the
    // latitude, which moves the content down.
    mapView_->setCenterCoordinate({centre.latitude + ys / latitudePoints, centre.longitude - xs / longitudePoints},
                                  true);
    // The frame and the x centre offset are shifted back by the same pixel amounts.
    move(pos() - QPoint(int(std::lround(xs)), int(std::lround(ys))));
    const QPointF offset = centerOffset();
    setCenterOffset(QPointF(offset.x() - xs, offset.y()));
}

// ---- pop-in

double CalloutMapAnnotationView::xTransformForScale(double scale) const
{
    // tx = (k-1)(w/2 - px) keeps the pointer's x fixed under scaleAbout: (px - w/2)k + w/2 + tx =
    // px for any k.
    return (scale - 1) * (endFrame_.width() / 2.0 - relativeParentXPosition());
}

double CalloutMapAnnotationView::yTransformForScale(double scale) const
{
    // Keeps the row y = height + offsetFromParent_.y + 8 fixed. With the defaults this is 108 - 14
    // + 8 = 102, just under the pointer's tip at 100.5.
    return (1 - scale) * (endFrame_.height() / 2.0 + offsetFromParent_.y() + 8);
}

QTransform CalloutMapAnnotationView::currentTransform() const
{
    return transform_;
}

QString CalloutMapAnnotationView::runningAnimation() const
{
    return animation_ ? animation_->objectName() : QString();
}

void CalloutMapAnnotationView::setScale(double scale)
{
    scale_ = scale;
    transform_ = scaleAbout(size(), scale, xTransformForScale(scale), yTransformForScale(scale));
    // Child widgets are not drawn through the painter's transform. The content is therefore hidden
    // at any scale other than exactly 1, rather than shown unscaled over a bubble that is still
    // growing.
    if (contentView_)
        contentView_->setVisible(scale == 1.0);
    update();
}

void CalloutMapAnnotationView::animateIn()
{
    endFrame_ = geometry();
    // Starts from a nearly zero scale, so the transform stays invertible.
    setScale(0.001);
    // Grows to 1.1 in 75 ms. animateInStepTwo then settles to 0.95 in 100 ms, and
    // animateInStepThree rests at 1.0 in 75 ms: 250 ms in all.
    runStep(QStringLiteral("animateIn"), QEasingCurve::OutQuad, 75, 1.1, &CalloutMapAnnotationView::animateInStepTwo);
}

void CalloutMapAnnotationView::animateInStepTwo()
{
    runStep(QStringLiteral("animateInStepTwo"), QEasingCurve::InOutQuad, 100, 0.95,
            &CalloutMapAnnotationView::animateInStepThree);
}

void CalloutMapAnnotationView::animateInStepThree()
{
    runStep(QStringLiteral("animateInStepThree"), QEasingCurve::InOutQuad, 75, 1.0, nullptr);
}

void CalloutMapAnnotationView::runStep(const QString &name, const QEasingCurve &curve, int ms, double to,
                                       void (CalloutMapAnnotationView::*next)())
{
    // When a step replaces a running one, the old one is disconnected first, so none of its
    // handlers can chain a step or overwrite the state.
    if (animation_) {
        animation_->disconnect(this);
        animation_->stop();
        animation_->deleteLater();
    }
    auto *animation = new QVariantAnimation(this);
    animation->setObjectName(name);
    animation->setDuration(ms);
    animation->setEasingCurve(curve);
    // Interpolates from whatever is drawn now, so a step started midway does not jump.
    const QTransform from = transform_;
    const double fromScale = scale_;
    // The last step ends on the plain scale, without a translation.
    const QTransform target = next ? scaleAbout(size(), to, xTransformForScale(to), yTransformForScale(to))
                                   : scaleAbout(size(), to, 0, 0);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target, fromScale, to](const QVariant &v) {
        const double t = v.toDouble();
        scale_ = fromScale + (to - fromScale) * t;
        // Blends the two matrices entry by entry. Only the scale and translation entries are set,
        // so the shear entries stay 0.
        transform_ = QTransform(from.m11() + (target.m11() - from.m11()) * t, 0, 0,
                                from.m22() + (target.m22() - from.m22()) * t, from.dx() + (target.dx() - from.dx()) * t,
                                from.dy() + (target.dy() - from.dy()) * t);
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, target, to, next] {
        animation->deleteLater();
        // Clears animation_ only if this step is still the current one. next may then install its
        // own.
        if (animation_ == animation)
            animation_ = nullptr;
        // Snaps to the exact target, so the content can show only when the last step lands on
        // exactly 1.0.
        scale_ = to;
        transform_ = target;
        if (contentView_)
            contentView_->setVisible(to == 1.0);
        update();
        if (next)
            (this->*next)();
    });
    animation_ = animation;
    animation->start();
}

// ---- drawing

QRectF CalloutMapAnnotationView::bubbleRect() const
{
    const QRectF b = rect();
    // Insets half a line width so the stroke stays inside, plus 7 pixels on each side. The bottom
    // leaves room for the 15-pixel pointer. At the 320x108 default the result is 305 wide and 85
    // high.
    return QRectF(b.x() + kLineWidth / 2 + 7, b.y() + kLineWidth / 2, b.width() - (kLineWidth + 14),
                  b.height() - (kLineWidth + 2 - offsetFromParent_.y() + 6));
}

QPainterPath CalloutMapAnnotationView::bubblePath() const
{
    const QRectF r = bubbleRect();
    // The pointer's tip sits at the parent pin's x, 15 pixels below the body, on a 30-pixel base.
    const double x = relativeParentXPosition();
    const double d = 2 * kRadius;
    QPainterPath path;
    // Runs clockwise from the top-left; each corner is a 90-degree arc of radius kRadius.
    path.moveTo(r.left() + kRadius, r.top());
    path.lineTo(r.right() - kRadius, r.top());
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), r.bottom() - kRadius);
    path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    path.lineTo(x + 15, r.bottom());
    path.lineTo(x, r.bottom() + 15);
    path.lineTo(x - 15, r.bottom());
    path.lineTo(r.left() + kRadius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    path.lineTo(r.left(), r.top() + kRadius);
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    path.closeSubpath();
    return path;
}

QRectF CalloutMapAnnotationView::glossRect() const
{
    const QRectF b = rect();
    const QRectF r = bubbleRect();
    // The upper half of the bubble, inset by half a line on each side.
    return QRectF(r.x() + kLineWidth / 2, b.y() + r.y() + kLineWidth / 2, r.width() - kLineWidth,
                  (r.height() - kLineWidth) / 2);
}

void CalloutMapAnnotationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below, including the shadow, is drawn through the pop-in transform.
    painter.setTransform(transform_);
    const QPainterPath path = bubblePath();

    // The shadow, under the fill only.
    const int margin = int(kShadowBlur * 2);
    // The image is larger by the margin on every side, so the blur has room to spread beyond the
    // path.
    QImage shadow(width() + 2 * margin, height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.translate(margin, margin);
        // The path is offset by the margin, matching where drawImage places the image back.
        s.fillPath(path, QColor(0, 0, 0, 128));
    }
    blurAlpha(shadow, int(kShadowBlur / 2));
    // Placed at -margin to undo that offset and lowered by yShadowOffset. It is drawn before the
    // fill so that it lies underneath.
    painter.drawImage(QPointF(-margin, -margin + yShadowOffset()), shadow);

    // The fill is at 60% opacity and the outline at 90%.
    painter.fillPath(path, QColor(0, 0, 0, int(0.6 * 255)));
    QPen stroke(QColor(64, 64, 64, int(0.9 * 255)), kLineWidth);
    stroke.setCapStyle(Qt::SquareCap);
    painter.strokePath(path, stroke);

    const QRectF g = glossRect();
    // The gloss keeps the bubble's corner radius at the top, shrunk by the half-line inset, and
    // has smaller corners of kRadius / 1.5 at the bottom.
    const double top = kRadius - kLineWidth / 2;
    const double bottom = kRadius / 1.5;
    QPainterPath gloss;
    gloss.moveTo(g.left() + top, g.top());
    gloss.lineTo(g.right() - top, g.top());
    gloss.arcTo(QRectF(g.right() - 2 * top, g.top(), 2 * top, 2 * top), 90, -90);
    gloss.lineTo(g.right(), g.bottom() - bottom);
    gloss.arcTo(QRectF(g.right() - 2 * bottom, g.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    gloss.lineTo(g.left() + bottom, g.bottom());
    gloss.arcTo(QRectF(g.left(), g.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    gloss.lineTo(g.left(), g.top() + top);
    gloss.arcTo(QRectF(g.left(), g.top(), 2 * top, 2 * top), 180, -90);
    gloss.closeSubpath();

    painter.save();
    // The sheen fills only the gloss shape, fading from 30% white at the top to 10% at the bottom.
    painter.setClipPath(gloss);
    QLinearGradient sheen(g.topLeft(), g.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, int(0.3 * 255)));
    sheen.setColorAt(1, QColor(255, 255, 255, int(0.1 * 255)));
    painter.fillRect(g, sheen);

    QPainterPathStroker rim;
    rim.setWidth(2);
    // Intersected with a 2-pixel band along the gloss outline, the edge gradient lights the top of
    // the rim and fades out below.
    painter.setClipPath(rim.createStroke(gloss), Qt::IntersectClip);
    QLinearGradient edge(g.topLeft(), g.bottomLeft());
    edge.setColorAt(0, QColor(255, 255, 255, int(0.3 * 255)));
    edge.setColorAt(0.1, QColor(255, 255, 255, int(0.1 * 255)));
    edge.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(g.adjusted(-2, -2, 2, 2), edge);
    // Restores the clip so that later painting is not confined to the gloss.
    painter.restore();
}

} // namespace platform
