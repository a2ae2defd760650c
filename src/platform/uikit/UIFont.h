#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace platform {

// The phone's system font at a size in points (one point is one pixel here).
class UIFont {
public:
    static QFont systemFontOfSize(double size);
    static QFont boldSystemFontOfSize(double size);
};

// The size a text takes in the font, wrapped at word boundaries within the
// box's width; the height is capped at the box's height. An empty text is 0 x 0.
// Any thread. Sizes are remembered for a while: a long list measures each of
// its texts once when it is made and again when its rows are filled, and the
// first may happen on a worker thread ahead of time.
QSizeF sizeWithFont(const QString &text, const QFont &font, const QSizeF &constrainedToSize);

} // namespace platform
