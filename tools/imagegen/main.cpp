// Draws the client's images: the window pattern, the tab bar background and the
// four tab icons in their normal and selected looks.
#include "HomeImages.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

using Icon = std::function<void(QPainter &, const QColor &)>;

// Icon drawing coordinates are before tabItem shifts them down 2 and squeezes them to 0.9 height;
// the roof reaches y 22 and the body starts at 21, so they overlap by a pixel.
void homeIcon(QPainter &p, const QColor &c)
{
    const QPainterPath roof = polygonPath({{25, 6}, {43, 22}, {7, 22}});
    p.fillPath(roof, c);
    p.fillRect(QRectF(12, 21, 26, 17), c);
    // A translucent black door darkens whichever colour the icon takes.
    p.fillRect(QRectF(21, 27, 8, 11), QColor(0, 0, 0, 110));
}

void roadIcon(QPainter &p, const QColor &c)
{
    const QPainterPath road = polygonPath({{17, 6}, {33, 6}, {44, 38}, {6, 38}});
    p.fillPath(road, c);
    p.setPen(QPen(QColor(0, 0, 0, 120), 2.5, Qt::DashLine, Qt::FlatCap));
    // A translucent dark dashed line runs down the road's middle, at x 25.
    p.drawLine(QPointF(25, 9), QPointF(25, 37));
}

void eventIcon(QPainter &p, const QColor &c)
{
    p.fillPath(starPath(QPointF(25, 22), 17, 7.5), c);
}

void moreIcon(QPainter &p, const QColor &c)
{
    // No pen, so each dot is filled only: three of radius 5 at x 12, 25 and 38.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(12 + i * 13, 22), 5, 5);
}

// A transparent 50 by 60 tab: the icon above and the label in y 40 to 58. The squeeze maps icon y
// 6 to 7.4 and 38 to 36.2, clearing the label.
QImage tabItem(const Icon &icon, const QString &label, bool selected)
{
    QImage image(50, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        const QLinearGradient glow = verticalGradient(0, 60, QColor(255, 255, 255, 70), QColor(255, 255, 255, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(QRectF(1, 2, 48, 56), 7, 7);
    }
    // Gold when selected, pale grey-blue otherwise, for both icon and label.
    const QColor colour = selected ? QColor(255, 198, 41) : QColor(205, 215, 228);
    // save and restore keep the translate and scale off the label.
    p.save();
    p.translate(0, 2);
    p.scale(1.0, 0.9);
    icon(p, colour);
    p.restore();
    p.setFont(cjk(12, selected));
    p.setPen(colour);
    p.drawText(QRectF(0, 40, 50, 18), Qt::AlignCenter, label);
    return image;
}

QImage tabBackground()
{
    // Not filled first, as the gradient covers every pixel.
    QImage image(320, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 80);
    g.setColorAt(0, QColor(58, 66, 80));
    g.setColorAt(0.5, QColor(30, 35, 44));
    g.setColorAt(1, QColor(14, 16, 20));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(110, 120, 138));
    // A lighter line along the top edge.
    p.drawLine(0, 0, 320, 0);
    return image;
}

// A 32 by 32 tile whose stripes lie where x + y is 15, 31 and 47; 47 is 15 past 32, so tiled
// copies join into unbroken stripes 16 pixels apart.
QImage windowPattern()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(226, 232, 240));
    QPainter p(&image);
    p.setPen(QColor(212, 220, 231));
    p.drawLine(0, 31, 31, 0);
    p.drawLine(0, 15, 15, 0);
    p.drawLine(16, 31, 31, 16);
    return image;
}

bool save(const QImage &image, const QDir &dir, const QString &name)
{
    // The result goes to stderr for each path and back to main, which combines them.
    const bool ok = image.save(dir.filePath(name), "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(dir.filePath(name)));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // QGuiApplication is created before any drawing, including the tab labels' text.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: imagegen <images-folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the images folder itself when it is missing.
    dir.mkpath(QStringLiteral("."));
    // &= keeps going after a failure, so every image is still tried and the exit code is 1 if any
    // failed.
    bool ok = save(windowPattern(), dir, QStringLiteral("Default.png"));
    ok &= save(tabBackground(), dir, QStringLiteral("end_back.png"));
    const struct {
        Icon icon;
        const char *label;
    } tabs[] = {{homeIcon, "首页"}, {roadIcon, "路况"}, {eventIcon, "活动"}, {moreIcon, "更多"}};
    for (int i = 0; i < 4; ++i) {
        const QString label = QString::fromUtf8(tabs[i].label);
        // Tab i gives bnt(i+1)_a.png normal and bnt(i+1)_b.png selected.
        ok &= save(tabItem(tabs[i].icon, label, false), dir, QStringLiteral("bnt%1_a.png").arg(i + 1));
        ok &= save(tabItem(tabs[i].icon, label, true), dir, QStringLiteral("bnt%1_b.png").arg(i + 1));
    }
    for (const NamedImage &named : homeImages() + playerImages() + memberImages() + mapImages() + cityImages()) {
        // A name may hold subfolders, so its folder is made first.
        dir.mkpath(QFileInfo(dir.filePath(named.name)).path());
        ok &= save(named.image, dir, named.name);
    }
    return ok ? 0 : 1;
}
