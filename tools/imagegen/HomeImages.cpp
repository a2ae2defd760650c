// The home tab's images: camera rows (background, split line, type icons,
// favourite stars), the selected mode button and its marker, and the banner's
// backdrop and sample pictures.
#include "HomeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// No transparent fill is needed: the gradient fill covers every pixel of the 312 x 71 canvas.
QImage rowBackground()
{
    QImage image(312, 71, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QLinearGradient g = verticalGradient(0, 71, QColor(255, 255, 255), QColor(245, 247, 250));
    p.fillRect(image.rect(), g);
    return image;
}

QImage splitLine()
{
    // Two rows: a grey hairline whose ends fade to transparent over the first and last 8 percent
    // (about 25 of 307 px), then a white row under it.
    QImage image(307, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient dark(0, 0, 307, 0);
    dark.setColorAt(0, QColor(214, 220, 228, 0));
    dark.setColorAt(0.08, QColor(206, 212, 221));
    dark.setColorAt(0.92, QColor(206, 212, 221));
    dark.setColorAt(1, QColor(214, 220, 228, 0));
    p.fillRect(QRect(0, 0, 307, 1), dark);
    p.fillRect(QRect(0, 1, 307, 1), QColor(255, 255, 255));
    return image;
}

// On draws a gold gradient star with a dark amber rim, off a white star with a grey rim; both
// share a point-up star of outer radius 11.5 and inner radius 5 in the 29 x 40 canvas.
QImage favourite(bool on)
{
    QImage image = blankImage(29, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath star = starPath(QPointF(14.5, 19), 11.5, 5);
    if (on) {
        const QLinearGradient g = verticalGradient(8, 30, QColor(255, 214, 77), QColor(245, 158, 11));
        p.fillPath(star, g);
        p.setPen(QPen(QColor(196, 120, 6), 1.2));
    } else {
        p.fillPath(star, QColor(255, 255, 255));
        p.setPen(QPen(QColor(160, 170, 184), 1.5));
    }
    p.drawPath(star);
    return image;
}

// A rounded tile in the kind's colour with a white glyph.
QImage typeIcon(QColor top, QColor bottom, const std::function<void(QPainter &)> &glyph)
{
    // Draws a shadow one pixel right and two down, the tile in its gradient, then a translucent
    // white sheen over its top 20 of 43 pixels.
    QImage image = blankImage(50, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = verticalGradient(3, 47, top, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(4, 5, 43, 43), 10, 10);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 3, 43, 43), 10, 10);
    p.setBrush(QColor(255, 255, 255, 45));
    p.drawRoundedRect(QRectF(3, 3, 43, 20), 10, 10);
    // The glyph runs last, on top, and receives the painter with the sheen's translucent white
    // brush and no pen still set, so each glyph sets its own pen and brush.
    glyph(p);
    return image;
}

// A white camera body with a trapezoid lens to its right and a dark translucent dot drawn on the
// body.
void cameraGlyph(QPainter &p)
{
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    QPainterPath body;
    body.addRoundedRect(QRectF(11, 16, 21, 13), 3, 3);
    p.drawPath(body);
    const QPainterPath lens = polygonPath({{32, 19}, {39, 15}, {39, 30}, {32, 26}});
    p.drawPath(lens);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QPointF(18, 22.5), 3, 3);
}

QImage roadIcon()
{
    return typeIcon(QColor(64, 150, 235), QColor(28, 92, 178), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The road narrows from 27 px at the bottom to 9 at the top for perspective, with a dashed
        // centre line at x = 24.5, midway between 20 and 29.
        const QPainterPath road = polygonPath({{20, 12}, {29, 12}, {38, 39}, {11, 39}});
        p.drawPath(road);
        p.setPen(QPen(QColor(40, 110, 200), 2, Qt::DashLine, Qt::FlatCap));
        p.drawLine(QPointF(24.5, 14), QPointF(24.5, 38));
    });
}

QImage tourIcon()
{
    return typeIcon(QColor(74, 196, 120), QColor(26, 138, 78), [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // White hills as one polygon with two peaks, and a sun disc to their upper right.
        const QPainterPath hills = polygonPath({{9, 37}, {20, 17}, {26, 27}, {31, 20}, {40, 37}});
        p.drawPath(hills);
        p.drawEllipse(QPointF(35, 14), 4, 4);
    });
}

QImage eventIcon()
{
    // Reuses the camera glyph on an orange tile.
    return typeIcon(QColor(255, 150, 62), QColor(224, 86, 34), [](QPainter &p) { cameraGlyph(p); });
}

QImage modeButtonOn()
{
    QImage image = blankImage(106, 34);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = verticalGradient(0, 34, QColor(74, 144, 226), QColor(36, 98, 176));
    // The pill's radius, 13.5, is half its 27 px height, so its ends are fully round; the shine
    // covers its upper 12 px.
    drawGlossyPill(p, QRectF(4.5, 3.5, 97, 27), 13.5, g, QColor(28, 78, 146), QRectF(6, 4.5, 94, 12), 6, 50);
    return image;
}

QImage modeMarker()
{
    QImage image = blankImage(12, 6);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A 12 x 6 triangle pointing up, its base along the bottom edge.
    const QPainterPath arrow = polygonPath({{0, 6}, {6, 0}, {12, 6}});
    // The colour of the list below: a notch under the chosen mode.
    p.fillPath(arrow, QColor(238, 242, 247));
    return image;
}

QImage cityButton()
{
    // The arrow box (60, 13, 6, 4) puts the down arrow's tip at (63, 17), near the button's right
    // end.
    return listField(72, 30, QColor(255, 255, 255, 120), QColor(0, 0, 0, 45), QRectF(60, 13, 6, 4),
                     QColor(255, 255, 255, 220));
}

QImage loginButton()
{
    QImage image = blankImage(36, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(QColor(0, 0, 0, 45));
    // Half-pixel offsets put the 1 px rim on pixel centres, so it stays sharp under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 35, 29), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QPointF(18, 11), 5, 5);
    QPainterPath body;
    // The cubic from (8, 25) to (28, 25) bulges upward into shoulders, and closing it gives them a
    // flat base.
    body.moveTo(8, 25);
    body.cubicTo(8, 16, 28, 16, 28, 25);
    body.closeSubpath();
    p.drawPath(body);
    return image;
}

QImage locationPin()
{
    QImage image = blankImage(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    // The pin starts at its tip (8, 15.5) and curves up the left side; the arc sweeps -180 degrees
    // from the left over the top of a circle centred at (8, 6), and the second cubic returns to
    // the tip.
    pin.moveTo(8, 15.5);
    pin.cubicTo(3, 9.5, 2.5, 7.5, 2.5, 6);
    pin.arcTo(QRectF(2.5, 0.5, 11, 11), 180, -180);
    pin.cubicTo(13.5, 7.5, 13, 9.5, 8, 15.5);
    p.fillPath(pin, QColor(226, 72, 58));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 6), 2.2, 2.2);
    return image;
}

QImage relocate()
{
    QImage image = blankImage(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(52, 104, 170), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and runs 290,
    // leaving a 70 degree gap at the upper right, where the arrowhead sits.
    p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
    const QPainterPath head = polygonPath({{15.5, 3.5}, {19.5, 6.8}, {14.5, 8.8}});
    p.fillPath(head, QColor(52, 104, 170));
    return image;
}

QImage bannerBackdrop()
{
    // No transparent fill here either: the gradient covers the whole image before anything else is
    // drawn.
    QImage image(320, 110, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 320, 110);
    g.setColorAt(0, QColor(34, 70, 122));
    g.setColorAt(1, QColor(18, 36, 66));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    // Lines rise at 45 degrees every 18 px; starting at x = -110 lets the first lines, whose lower
    // ends lie left of the image, still cross its left part.
    for (int x = -110; x < 320; x += 18)
        p.drawLine(QPointF(x, 110), QPointF(x + 110, 0));
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(cjk(20, true));
    // Both texts are centred in horizontal bands using the font from cjk().
    p.drawText(QRectF(0, 30, 320, 30), Qt::AlignCenter, QStringLiteral("Kelvora 视频监控"));
    p.setPen(QColor(255, 255, 255, 140));
    p.setFont(cjk(12));
    p.drawText(QRectF(0, 60, 320, 20), Qt::AlignCenter, QStringLiteral("城市实况  一手掌握"));
    return image;
}

// A sample event picture: a sky, a skyline and a road in perspective, in the
// mood of the event (day, dusk, night).
QImage bannerPicture(QColor skyTop, QColor skyBottom, QColor city, bool lights, int seed)
{
    QImage image(640, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient sky = verticalGradient(0, 150, skyTop, skyBottom);
    p.fillRect(image.rect(), sky);
    // Only pictures without window lights get the sun, a radial glow fading out around (520, 60).
    if (!lights) {
        QRadialGradient sun(QPointF(520, 60), 60);
        sun.setColorAt(0, QColor(255, 250, 220, 230));
        sun.setColorAt(1, QColor(255, 250, 220, 0));
        p.fillRect(QRectF(440, 0, 160, 130), sun);
    }
    // A small linear congruential generator seeded from seed, so each picture's skyline is the
    // same on every run and differs between seeds.
    unsigned state = 1234u + unsigned(seed) * 977u;
    auto rnd = [&state](int n) {
        state = state * 1103515245u + 12345u;
        // Yields 0 to n - 1 from the state's upper bits; unsigned overflow wraps, which the
        // language defines.
        return int((state >> 16) % unsigned(n));
    };
    // Buildings are laid left to right until x passes 640. Each is 26 to 65 px wide and 40 to 129
    // px tall, stands on y = 150, and is darkened by a factor of 100 to 139.
    for (int x = 0; x < 640;) {
        const int w = 26 + rnd(40);
        const int h = 40 + rnd(90);
        p.fillRect(QRect(x, 150 - h, w, h), city.darker(100 + rnd(40)));
        if (lights) {
            // With lights on, a grid of 3 x 4 px windows every 7 px across and 9 px down, each lit
            // on a one-in-three draw.
            for (int wy = 150 - h + 6; wy < 146; wy += 9)
                for (int wx = x + 4; wx < x + w - 4; wx += 7)
                    if (rnd(3) == 0)
                        p.fillRect(QRect(wx, wy, 3, 4), QColor(255, 214, 120, 220));
        }
        // Buildings are separated by a 2 px gap.
        x += w + 2;
    }
    const QLinearGradient ground = verticalGradient(150, 220, QColor(70, 78, 90), QColor(40, 44, 52));
    p.fillRect(QRect(0, 150, 640, 70), ground);
    // The road widens from 40 px at the horizon to 400 at the bottom edge.
    const QPainterPath road = polygonPath({{300, 150}, {340, 150}, {520, 220}, {120, 220}});
    p.fillPath(road, QColor(52, 56, 64));
    p.setPen(QPen(QColor(240, 220, 120), 3, Qt::DashLine));
    p.drawLine(QPointF(320, 152), QPointF(320, 220));
    // Six cars spaced down the road, alternating sides. For i = 0, t = 1/12, y = 157.5 and x = 320
    // - 27.5 = 292.5, with white lights. Odd i sit right of centre with red lights, and lights
    // grow with t.
    for (int i = 0; i < 6; ++i) {
        const double t = (i + 0.5) / 6.0;
        const double y = 152 + t * 66;
        const double x = 320 + (i % 2 ? 1 : -1) * (20 + t * 90);
        const QColor light = i % 2 ? QColor(255, 70, 60) : QColor(255, 250, 220);
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        // Each car is a pair of lights 10 t apart.
        p.drawEllipse(QPointF(x - 5 * t, y), 2 + 2 * t, 1.5 + 1.5 * t);
        p.drawEllipse(QPointF(x + 5 * t, y), 2 + 2 * t, 1.5 + 1.5 * t);
    }
    return image;
}

} // namespace

// The font's size is set in pixels, so the drawn text has the same size in every image.
QFont cjk(int px, bool bold)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

QPainterPath starPath(QPointF centre, double outer, double inner)
{
    QPainterPath star;
    // Ten vertices alternate outer and inner radius every 36 degrees, starting at -90 degrees,
    // which is straight up because y grows downward. For example, i = 0 gives (centre.x, centre.y
    // - outer).
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    return star;
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF &point : points) {
        // The first point starts the path and the rest are joined by lines; an empty list leaves
        // an empty path.
        if (path.elementCount() == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QLinearGradient verticalGradient(double y0, double y1, const QColor &top, const QColor &bottom)
{
    // With x fixed at 0, the colour depends only on y; outside y0 to y1 it keeps the end colours,
    // Qt's default pad spread.
    QLinearGradient gradient(0, y0, 0, y1);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QImage blankImage(int w, int h)
{
    // QImage leaves its pixels uninitialised, so this fill is what makes undrawn areas
    // transparent.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage listField(int w, int h, QColor rim, QColor fill, QRectF arrow, QColor arrowColour)
{
    QImage image = blankImage(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    // Half-pixel insets keep the 1 px rim on pixel centres inside the w x h canvas.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
    QPainterPath head;
    // The arrow is a triangle across the box's top edge with its tip at the box's bottom centre,
    // e.g. (63, 17) for the box (60, 13, 6, 4).
    head.moveTo(arrow.left(), arrow.top());
    head.lineTo(arrow.right(), arrow.top());
    head.lineTo(arrow.center().x(), arrow.bottom());
    head.closeSubpath();
    p.fillPath(head, arrowColour);
    return image;
}

void drawGlossyPill(QPainter &p, const QRectF &body, double radius, const QLinearGradient &fill, QColor rim,
                    const QRectF &shine, double shineRadius, int shineAlpha)
{
    // The rimmed body is drawn first, then the shine with no pen. The painter is left with no pen
    // and the translucent white brush.
    p.setPen(QPen(rim, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, shineAlpha));
    p.drawRoundedRect(shine, shineRadius, shineRadius);
}

QList<NamedImage> homeImages()
{
    // Names are relative to the images folder; the four banner pictures differ in sky, building
    // colour, lights and seed.
    return {
        {QStringLiteral("homelistback.png"), rowBackground()},
        {QStringLiteral("homelistsplit.png"), splitLine()},
        {QStringLiteral("Favorites-a.png"), favourite(true)},
        {QStringLiteral("Favorites-b.png"), favourite(false)},
        {QStringLiteral("load_icon.png"), roadIcon()},
        {QStringLiteral("ruyou_icon.png"), tourIcon()},
        {QStringLiteral("action_icon.png"), eventIcon()},
        {QStringLiteral("tab-on.png"), modeButtonOn()},
        {QStringLiteral("tab-marker.png"), modeMarker()},
        {QStringLiteral("img_banner.png"), bannerBackdrop()},
        {QStringLiteral("city-btn.png"), cityButton()},
        {QStringLiteral("login-btn.png"), loginButton()},
        {QStringLiteral("location-pin.png"), locationPin()},
        {QStringLiteral("relocate.png"), relocate()},
        {QStringLiteral("banner/banner-day.png"),
         bannerPicture(QColor(86, 156, 230), QColor(200, 226, 248), QColor(120, 140, 170), false, 1)},
        {QStringLiteral("banner/banner-dusk.png"),
         bannerPicture(QColor(70, 60, 130), QColor(250, 150, 90), QColor(60, 60, 90), true, 2)},
        {QStringLiteral("banner/banner-night.png"),
         bannerPicture(QColor(10, 16, 40), QColor(40, 50, 100), QColor(40, 46, 70), true, 3)},
        {QStringLiteral("banner/banner-morning.png"),
         bannerPicture(QColor(140, 190, 235), QColor(250, 230, 200), QColor(140, 150, 170), false, 4)},
    };
}
