#include "player/StateTextLines.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Marks after which a Chinese text may end a line.
bool endsClause(QChar c)
{
    static const QString marks = QStringLiteral("，。、；：！？）》」』,;:!?");
    return marks.contains(c);
}

} // namespace

int stateLineWidth(const QString &line, const QFontMetrics &metrics)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return metrics.horizontalAdvance(line.left(end));
}

QStringList balancedStateLines(const QString &text, const QFontMetrics &metrics, int width)
{
    if (stateLineWidth(text, metrics) <= width)
        return {text};
    // Where a line may start: the text's start and after each break.
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar before = text.at(i - 1);
        if ((endsClause(before) || before.isSpace()) && !text.at(i).isSpace())
            starts.push_back(i);
    }
    starts.push_back(text.size());
    const int points = int(starts.size());
    const auto lineWidth = [&](int from, int to) {
        return stateLineWidth(text.mid(starts[from], starts[to] - starts[from]), metrics);
    };
    // widest[k][j]: the narrowest widest line of k lines that end at break j;
    // the fewest lines that fit win, then the most even.
    constexpr int kNone = std::numeric_limits<int>::max();
    std::vector<std::vector<int>> widest(points, std::vector<int>(points, kNone));
    std::vector<std::vector<int>> previous(points, std::vector<int>(points, -1));
    widest[0][0] = 0;
    for (int lines = 1; lines < points; ++lines) {
        for (int to = 1; to < points; ++to) {
            for (int from = 0; from < to; ++from) {
                if (widest[lines - 1][from] == kNone)
                    continue;
                const int w = lineWidth(from, to);
                if (w > width)
                    continue;
                const int candidate = std::max(widest[lines - 1][from], w);
                if (candidate < widest[lines][to]) {
                    widest[lines][to] = candidate;
                    previous[lines][to] = from;
                }
            }
        }
        if (widest[lines][points - 1] == kNone)
            continue;
        QStringList result;
        for (int k = lines, to = points - 1; k > 0; --k) {
            const int from = previous[k][to];
            result.prepend(text.mid(starts[from], starts[to] - starts[from]));
            to = from;
        }
        return result;
    }
    return {};
}
