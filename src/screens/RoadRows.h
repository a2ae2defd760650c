#pragma once

#include "core/entity/Varlo.h"
#include "screens/RoadListCell.h"

#include <QList>
#include <QPointer>
#include <memory>

namespace platform {
class UITableView;
} // namespace platform

// The camera rows of a list that may be thousands long (an event page, a
// search), made only as the table asks for them: the row's interface file is
// loaded once and copied for each new cell, and cells that scroll out come
// back for the rows scrolling in (one reuse identifier per row shape, so a
// reused cell is laid out as a new one would be). Each row's height is worked
// out from its texts without a cell: the height the filled cell would take.
//
// Main thread only, but measureAhead.
class RoadRows {
public:
    RoadRows();
    ~RoadRows();

    // Measures the texts the cameras' rows will show, on a few threads, so
    // that the heights and the fills later on the main thread are quick. Any
    // thread: a list's load task calls it once the list has come.
    static void measureAhead(const QList<Varlo> &cameras);

    // Rows for the cameras from now on, in their order; the list is the
    // screen's own and must stay while the rows are shown. A favourite star
    // changed on a row changes the camera in the list too. `delegate` becomes
    // the delegate of every row (see RoadListCell::setDelegate).
    void reset(QList<Varlo> *cameras, QObject *delegate);
    // No rows (and no list) any more.
    void clear();

    int count() const { return int(heights_.size()); }
    // The row's height, 0 for a row that is not there.
    int height(int row) const { return heights_.value(row); }
    // A cell for the row, new or reused, filled with its camera; nullptr for a
    // row that is not there or when the row's interface file is faulty.
    RoadListCell *cell(platform::UITableView *table, int row);

private:
    struct Shape {
        int nameHeight = 0;
        int lableHeight = 0;
    };
    struct Source {
        QList<Varlo> *cameras = nullptr;
    };

    std::unique_ptr<RoadListCell> prototype_;
    // Shared with the cells' favourite hooks, which must not outlive it.
    std::shared_ptr<Source> source_;
    QList<int> heights_;
    QList<Shape> shapes_;
    QPointer<QObject> delegate_;
};
