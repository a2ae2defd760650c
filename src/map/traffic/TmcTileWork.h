#pragma once

#include "map/traffic/TmcTileDrawing.h"
#include "platform/foundation/Dispatch.h"
#include "platform/mapkit/MapTypes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>

// What the traffic service does with the traffic server's texts, off the main
// thread: judging a reply, reading a tile's text once, drawing it, encoding
// the pictures and keeping them in the cache folder. The work holds copies of
// what it needs and never the service; its result is handed to the main
// thread, where the service installs it, or drops it when it has gone.
namespace tmcwork {

// The thread the work runs on: one, so that the work of a service runs in
// the order it was asked for and one tile's text is in memory at a time.
QThreadPool &pool();

// Shared by a service and its work: the cache's epoch, which the service
// moves on whenever what it has drawn or cached stops counting (a new status,
// a suspension, cached pictures deleted), and the road levels read from the
// status file since the status last changed. Work of an earlier epoch writes
// nothing.
class CacheGuard {
public:
    quint64 epoch() const;
    // Moves to a new epoch: a write in progress ends first, a later one of an
    // earlier epoch is not made.
    void advance();
    // The same, and the road levels are read again from the status file.
    void dropLevels();
    bool hasLevels() const;
    // The levels, read from the status file when none are held yet; none when
    // there is no status file.
    std::shared_ptr<const tmcdraw::Levels> levels(quint64 epoch, const QString &statusPath);
    // Replaces the file with the bytes (synced) when the epoch is still the
    // current one.
    bool write(quint64 epoch, const QString &path, const QByteArray &bytes);
    // Removes the file when the epoch is still the current one.
    void remove(quint64 epoch, const QString &path);

private:
    mutable std::mutex lock_;
    quint64 epoch_ = 0;
    std::shared_ptr<const tmcdraw::Levels> levels_;
};

struct TileWork {
    quint64 ticket = 0;
    quint64 epoch = 0;
    QString key;
    // A downloaded reply to judge and keep as the tile's text; without one
    // the cached text is read.
    bool fromReply = false;
    QByteArray reply;
    // False while the map moves: the reply is judged and kept, not drawn.
    bool draw = true;
    int zoomLevel = 0;
    QString vectorPath;
    QString basePath;
    QString colouredPath;
    QString statusPath;
};

struct TileResult {
    quint64 ticket = 0;
    quint64 epoch = 0;
    QString key;
    // Why the reply cannot be kept as a tile; empty when it can.
    QString refusal;
    // The picture to show; empty when nothing is shown.
    QString shownPath;
    platform::GeoCoordinate southWest;
    platform::GeoCoordinate northEast;
    qsizetype refusedPoints = 0;
};

// Counts what the text costs before reading it, reads it once, checks its
// box and the length of its roads, then draws the green base tile (kept for
// good) and the coloured one (the roads the status lists) as the cache lacks
// them. Texts beyond a tile's points or records are refused (a reply) or
// dropped from the cache (a cached text), and the log says why.
TileResult drawTile(const TileWork &work, CacheGuard &guard);

struct StatusResult {
    quint64 ticket = 0;
    quint64 epoch = 0;
    bool usable = false;
};
// Judges a status reply and keeps it in the status file when it is usable.
StatusResult keepStatus(quint64 ticket, quint64 epoch, const QByteArray &reply, const QString &path,
                        CacheGuard &guard);

// Where a result goes: the service holds it, the work only a weak reference.
template <typename Result>
using Inbox = std::function<void(Result)>;

// Runs work() on the pool and hands its result to the inbox on the main
// thread, unless the inbox has gone by then.
template <typename Result, typename Work>
void run(Work work, std::weak_ptr<Inbox<Result>> inbox)
{
    platform::dispatchToPool(
        [work = std::move(work), inbox = std::move(inbox)]() mutable {
            Result result = work();
            platform::dispatchToMain([inbox = std::move(inbox), result = std::move(result)]() mutable {
                if (const std::shared_ptr<Inbox<Result>> install = inbox.lock())
                    (*install)(std::move(result));
            });
        },
        &pool());
}

} // namespace tmcwork
