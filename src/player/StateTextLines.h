#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

// Shares a state text too long for one line out over lines of about equal
// length, breaking only after a punctuation mark or at a space, so that no
// word is split ("视频加载失败，" / "错误信息：404 Not Found", never inside
// "信息"). A line broken at a space keeps the space at its end, so the lines
// joined again give the text. One line when the text fits the width; nothing
// when the text has no such breaks that let every line fit.
QStringList balancedStateLines(const QString &text, const QFontMetrics &metrics, int width);

// The width a line takes on screen: a space it ends with takes none.
int stateLineWidth(const QString &line, const QFontMetrics &metrics);
