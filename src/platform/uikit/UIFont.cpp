/*
 * Builds the application font at whole-pixel sizes and measures word-wrapped text, keeping
 * measured sizes in one process-wide cache. The lookup and the insert each take the mutex, but
 * measuring runs unlocked, so two threads may measure the same text and both store the same value.
 * When the cache reaches its limit, it is emptied wholesale rather than trimmed.
 */
#include "platform/uikit/UIFont.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <cmath>

namespace platform {

QFont UIFont::systemFontOfSize(double size)
{
    QFont font = QGuiApplication::font();
    // The size is rounded and at least 1 pixel: 0.4 gives 1 and 12.6 gives 13.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setBold(false);
    return font;
}

QFont UIFont::boldSystemFontOfSize(double size)
{
    QFont font = systemFontOfSize(size);
    font.setBold(true);
    return font;
}

namespace {

// The cache and its lock sit together in one function-local static.
struct Measured {
    QHash<QString, QSizeF> sizes;
    QMutex mutex;
};

Measured &measured()
{
    static Measured m;
    return m;
}

// Enough for the rows of a few long lists (a list of 5,000 cameras measures
// 10,000 texts ahead); then it starts afresh.
constexpr qsizetype kMeasuredLimit = 32768;

QSizeF measure(const QString &text, const QFont &font, const QSizeF &constrainedToSize)
{
    const QFontMetricsF metrics(font);
    // The text wraps within the box's width, but a long unbroken word can still come out wider,
    // which is why the result is capped with qMin.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, constrainedToSize.width(), constrainedToSize.height()),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Whole points, rounded up, so a label sized from it never clips its last line.
    return QSizeF(std::ceil(qMin(bounds.width(), constrainedToSize.width())),
                  std::ceil(qMin(bounds.height(), constrainedToSize.height())));
}

} // namespace

QSizeF sizeWithFont(const QString &text, const QFont &font, const QSizeF &constrainedToSize)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    // The key holds the font key and both box dimensions, so the same text in a different width or
    // font is measured separately.
    const QString key = font.key() + QLatin1Char('|') + QString::number(constrainedToSize.width()) + QLatin1Char('|')
                        + QString::number(constrainedToSize.height()) + QLatin1Char('|') + text;
    Measured &m = measured();
    {
        QMutexLocker lock(&m.mutex);
        const auto it = m.sizes.constFind(key);
        if (it != m.sizes.constEnd())
            return *it;
    }
    const QSizeF size = measure(text, font, constrainedToSize);
    QMutexLocker lock(&m.mutex);
    // The whole cache is cleared, so the lookups that follow measure again from scratch.
    if (m.sizes.size() >= kMeasuredLimit)
        m.sizes.clear();
    m.sizes.insert(key, size);
    return size;
}

} // namespace platform
