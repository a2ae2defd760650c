// Draws the live player's images: the top bar, the back and favourites buttons
// and the eight camera-control buttons, each with a pressed look.
#include "HomeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace {

using Glyph = std::function<void(QPainter &, const QRectF &, const QColor &)>;

QImage topBar()
{
    // A translucent dark bar whose alpha eases from 235 to 215, with a faint light line on its
    // last row, y = 43.
    QImage image = blankImage(320, 44);
    QPainter p(&image);
    const QLinearGradient g = verticalGradient(0, 44, QColor(40, 46, 56, 235), QColor(10, 12, 16, 215));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 50));
    p.drawLine(0, 43, 320, 43);
    return image;
}

QImage bottomBar()
{
    // Darkens toward the bottom, alpha 150 to 225, with the faint line on its top row instead.
    QImage image = blankImage(320, 120);
    QPainter p(&image);
    const QLinearGradient g = verticalGradient(0, 120, QColor(10, 12, 16, 150), QColor(10, 12, 16, 225));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 45));
    p.drawLine(0, 0, 320, 0);
    return image;
}

// A rounded, glossy key behind a glyph; the pressed look is darker and lit.
QImage key(int w, int h, bool pressed, const Glyph &glyph, bool round = false)
{
    QImage image = blankImage(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The body is inset 1 px on every side, so its 1 px rim stays inside the canvas.
    const QRectF r(1, 1, w - 2, h - 2);
    QLinearGradient g(0, 0, 0, h);
    // The pressed look swaps the grey three-stop gradient for a blue one.
    if (pressed) {
        g.setColorAt(0, QColor(28, 92, 170));
        g.setColorAt(1, QColor(12, 52, 110));
    } else {
        g.setColorAt(0, QColor(92, 100, 114));
        g.setColorAt(0.5, QColor(52, 58, 68));
        g.setColorAt(1, QColor(34, 38, 46));
    }
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(g);
    if (round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 6, 6);
    // A faint white inner rim, one more pixel in, gives the edge its gloss.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    if (round)
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    else
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
    // The glyph gets the body rectangle and is drawn amber when pressed, near white otherwise.
    glyph(p, r, pressed ? QColor(255, 220, 90) : QColor(235, 238, 242));
    return image;
}

Glyph arrow(double degrees)
{
    // A triangle pointing up at 0 degrees, rotated clockwise about the key's centre because y
    // grows downward: 90 points right, 180 down and 270 left, as playerImages uses them. On a 44 x
    // 44 key, r is 42 wide and s is 11.76.
    return [degrees](QPainter &p, const QRectF &r, const QColor &c) {
        p.save();
        p.translate(r.center());
        p.rotate(degrees);
        const double s = std::min(r.width(), r.height()) * 0.28;
        const QPainterPath tri = polygonPath({{0, -s}, {s, s * 0.6}, {-s, s * 0.6}});
        p.fillPath(tri, c);
        p.restore();
    };
}

// A sun with long rays for brighter, short rays and a dimmed disc for darker.
Glyph sun(bool bright)
{
    // Eight rays, one every 45 degrees, start at 0.2 of the body's smaller side. On a 42 px body,
    // bright rays reach 13.9 px and dim ones 10.5 px, and the dim disc drops to alpha 120.
    return [bright](QPainter &p, const QRectF &r, const QColor &c) {
        p.save();
        p.translate(r.center());
        const double s = std::min(r.width(), r.height());
        QColor disc = c;
        if (!bright)
            disc.setAlpha(120);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QPointF(0, 0), s * 0.13, s * 0.13);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        const double inner = s * 0.2;
        const double outer = bright ? s * 0.33 : s * 0.25;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(inner * std::cos(a), inner * std::sin(a)),
                       QPointF(outer * std::cos(a), outer * std::sin(a)));
        }
        p.restore();
    };
}

// A magnifier with a plus (zoom in) or a minus (zoom out).
Glyph zoom(bool in)
{
    return [in](QPainter &p, const QRectF &r, const QColor &c) {
        p.save();
        // The lens centre moves 2 px up and left, making room for the handle, which reaches 1.8
        // lens radii toward the lower right.
        p.translate(r.center() + QPointF(-2, -2));
        const double s = std::min(r.width(), r.height());
        const double lens = s * 0.2;
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), lens, lens);
        p.drawLine(QPointF(lens * 0.75, lens * 0.75), QPointF(lens * 1.8, lens * 1.8));
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        // The minus bar is always drawn; only zoom in adds the vertical bar that makes a plus.
        p.drawLine(QPointF(-lens * 0.5, 0), QPointF(lens * 0.5, 0));
        if (in)
            p.drawLine(QPointF(0, -lens * 0.5), QPointF(0, lens * 0.5));
        p.restore();
    };
}

void backGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    p.save();
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF m = r.center();
    // s is 0.22 of the body height, 6.16 px for the back key's 28 px body; the chevron's tip and
    // the shaft meet 1.1 s left of centre.
    const double s = r.height() * 0.22;
    QPainterPath chevron;
    chevron.moveTo(m.x() - s * 0.2, m.y() - s);
    chevron.lineTo(m.x() - s * 1.1, m.y());
    chevron.lineTo(m.x() - s * 0.2, m.y() + s);
    p.drawPath(chevron);
    p.drawLine(QPointF(m.x() - s * 1.1, m.y()), QPointF(m.x() + s * 1.5, m.y()));
    p.restore();
}

void favGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const double outer = r.height() * 0.36;
    // Outer radius is 0.36 of the body height, 10.08 px for the 28 px body, and inner is 45
    // percent of that; the star is nudged 1 px down.
    p.fillPath(starPath(r.center() + QPointF(0, 1), outer, outer * 0.45), c);
}

} // namespace

QList<NamedImage> playerImages()
{
    QList<NamedImage> images = {{QStringLiteral("player_bar.png"), topBar()},
                                {QStringLiteral("player_control_bar.png"), bottomBar()}};
    const struct {
        const char *name;
        Glyph glyph;
        int w, h;
        bool round;
    } keys[] = {
        {"player_back", backGlyph, 52, 30, false}, {"player_fav", favGlyph, 46, 30, false},
        {"ptz_up", arrow(0), 44, 44, true},        {"ptz_down", arrow(180), 44, 44, true},
        {"ptz_left", arrow(270), 44, 44, true},    {"ptz_right", arrow(90), 44, 44, true},
        {"ptz_light", sun(true), 44, 44, false},   {"ptz_dark", sun(false), 44, 44, false},
        {"ptz_big", zoom(true), 44, 44, false},    {"ptz_small", zoom(false), 44, 44, false},
    };
    // Each key yields a normal and a _pressed image from the same glyph, so the 10 keys and 2 bars
    // make 22 images.
    for (const auto &k : keys) {
        const QString base = QString::fromLatin1(k.name);
        images.append({base + QStringLiteral(".png"), key(k.w, k.h, false, k.glyph, k.round)});
        images.append({base + QStringLiteral("_pressed.png"), key(k.w, k.h, true, k.glyph, k.round)});
    }
    return images;
}
