/*
 * Precomputes the height and layout shape of each camera row, then hands out cells on demand.
 * reset measures every camera with a prototype cell loaded once from the interface file. cell
 * either dequeues a cell by a shape-based identifier or copies the prototype. It then fills the
 * cell and hooks its star to write back into the list through a weak pointer, which clear
 * invalidates.
 */
#include "screens/RoadRows.h"

#include "platform/uikit/UITableView.h"

#include <QThread>
#include <algorithm>
#include <future>
#include <vector>

RoadRows::RoadRows() = default;

RoadRows::~RoadRows() = default;

void RoadRows::measureAhead(const QList<Varlo> &cameras)
{
    // A few threads share the work: 5,000 cameras are 10,000 texts to lay out.
    const qsizetype threads = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 4);
    // With 4 threads and 5,000 cameras the chunk is (5,000 + 3) / 4 = 1,250. With 300 cameras it
    // is 256, so only a second chunk of 44 cameras goes to another thread.
    const qsizetype chunk = std::max<qsizetype>(256, (cameras.size() + threads - 1) / threads);
    const std::optional<GeoPosition> position = LastLocation::queryLastLocation();
    std::vector<std::future<void>> parts;
    // Every chunk after the first goes to an async task, while the calling thread measures the
    // first chunk itself.
    for (qsizetype first = chunk; first < cameras.size(); first += chunk)
        parts.push_back(std::async(std::launch::async, [&cameras, &position, first, chunk] {
            for (qsizetype i = first; i < std::min(cameras.size(), first + chunk); ++i)
                CameraCell::measureAhead(cameras[i], position);
        }));
    for (qsizetype i = 0; i < std::min(cameras.size(), chunk); ++i)
        CameraCell::measureAhead(cameras[i], position);
    for (std::future<void> &part : parts)
        part.wait();
}

void RoadRows::reset(QList<Varlo> *cameras, QObject *delegate)
{
    clear();
    // The delegate is replaced even when the new list is empty; clear has already dropped the old
    // rows.
    delegate_ = delegate;
    if (!cameras || cameras->isEmpty())
        return;
    if (!prototype_)
        prototype_.reset(RoadListCell::_cellFromNib());
    if (!prototype_)
        return;
    // Each reset creates a new Source, so hooks of cells from the previous list lock an expired
    // pointer and change nothing.
    source_ = std::make_shared<Source>(Source{cameras});
    heights_.reserve(cameras->size());
    shapes_.reserve(cameras->size());
    const std::optional<GeoPosition> position = LastLocation::queryLastLocation();
    for (const Varlo &varlo : std::as_const(*cameras)) {
        // heights_ and shapes_ grow together, one entry per camera, so count() equals the camera
        // count.
        const QPair<int, int> texts = prototype_->textHeights(varlo, position);
        shapes_.append(Shape{texts.first, texts.second});
        heights_.append(prototype_->heightFilledWith(texts));
    }
}

void RoadRows::clear()
{
    // The hooks of cells still in a table see the list gone.
    source_.reset();
    heights_.clear();
    shapes_.clear();
}

RoadListCell *RoadRows::cell(platform::UITableView *table, int row)
{
    // The list's own size is checked too, in case the screen's list has shrunk since reset.
    if (!source_ || !table || row < 0 || row >= count() || row >= source_->cameras->size())
        return nullptr;
    const Shape shape = shapes_.at(row);
    // Rows with the same name and label heights share an identifier, for example "RoadListCell 40
    // 18", so a reused cell already has that layout.
    const QString identifier = QStringLiteral("RoadListCell %1 %2").arg(shape.nameHeight).arg(shape.lableHeight);
    auto *cell = qobject_cast<RoadListCell *>(table->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = prototype_->copyCell();
        if (!cell)
            return nullptr;
        cell->setReuseIdentifier(identifier);
    }
    cell->setDelegate(delegate_);
    const Varlo &varlo = source_->cameras->at(row);
    cell->initWithVarlo(varlo, varlo.typeName.value_or(QString()));
    // The star changes the camera the list holds too, so a row that scrolls
    // out and back shows it as the user left it.
    cell->favChanged = [source = std::weak_ptr<Source>(source_), row](const Varlo &changed) {
        const std::shared_ptr<Source> live = source.lock();
        if (live && row < live->cameras->size() && (*live->cameras)[row].varloId == changed.varloId)
            (*live->cameras)[row].isFaved = changed.isFaved;
    };
    return cell;
}
