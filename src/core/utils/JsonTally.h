#pragma once

#include <QByteArray>
#include <QtGlobal>

// What parsing a JSON text would build, counted without building it. Qt's
// document gives every value (and every key) an entry of its own, 16 bytes and
// more, and every non-empty object or array a block of its own, 150 bytes and
// more: a few megabytes of tiny values parse into hundreds of megabytes. A
// server's reply is counted first, and one that holds too much is never parsed.
struct JsonTally {
    qint64 containers = 0;  // objects and arrays
    qint64 entries = 0;     // values and keys, the containers among them

    // The most a reply may hold: room for the longest list a server sends,
    // and a parse of a few tens of megabytes at the most.
    static constexpr qint64 kMaxReplyContainers = 100000;
    static constexpr qint64 kMaxReplyEntries = 2000000;
    bool withinReplyLimits() const
    {
        return containers <= kMaxReplyContainers && entries <= kMaxReplyEntries;
    }
};

// The counts of a JSON text. Text that is no JSON is counted all the same
// (its parse fails later); the counts never fall short of what Qt builds.
JsonTally tallyJson(const QByteArray &text);
