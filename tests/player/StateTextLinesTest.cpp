/*
 * Checks balancedStateLines, which splits state text into lines no wider than a given width, and
 * stateLineWidth, which measures one line. Every expected width is measured with the same metrics
 * m, so the cases follow whatever font was actually loaded at 14 pixels.
 */
#include "player/StateTextLines.h"

#include <QFont>
#include <gtest/gtest.h>

// The player's state text breaks after a punctuation mark or at a space, in
// the fewest lines that fit and then the most even ones; never inside a word.
TEST(StateTextLinesTest, BreaksAtPunctuationOrSpacesInEvenLines)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    const QFontMetrics m(font);
    const QString error = QStringLiteral("视频加载失败，错误信息：404 Not Found");
    const auto w = [&](const char *text) { return m.horizontalAdvance(QString::fromUtf8(text)); };

    struct Case {
        const char *name;
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"fits on one line", error, m.horizontalAdvance(error), {error}},
        {"two lines at the comma",
         error,
         std::max(w("视频加载失败，"), w("错误信息：404 Not Found")) + 1,
         {"视频加载失败，", "错误信息：404 Not Found"}},
        {"at a space, which stays at the line's end",
         QStringLiteral("alpha beta gamma delta"),
         w("alpha beta gamma"),
         {"alpha beta ", "gamma delta"}},
        {"the most even of the two-line breaks",
         QStringLiteral("一二，三四五六，七八九十"),
         w("三四五六，七八九十"),
         {"一二，三四五六，", "七八九十"}},
        {"no break that fits", QStringLiteral("视频加载失败错误信息"), w("视频加载"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list means no break fits, as in the last case: that text has no punctuation or
        // space, and the width holds only part of it.
        const QStringList lines = balancedStateLines(c.text, m, c.width);
        EXPECT_EQ(lines, c.lines);
        if (!lines.isEmpty())
            EXPECT_EQ(lines.join(QString()), c.text) << "the lines are the whole text";
        for (const QString &line : lines)
            EXPECT_LE(stateLineWidth(line, m), c.width) << line.toStdString();
    }
}
