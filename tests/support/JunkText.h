#pragma once

// Printable bytes in lines of 80, the same on every run: what a damaged or
// hostile contacts file may hold between a card's first and last lines.
#include <QByteArray>
#include <QRandomGenerator>

namespace testsupport {

inline QByteArray printableJunk(qsizetype size)
{
    QByteArray junk(size, Qt::Uninitialized);
    QRandomGenerator random(31);
    for (qsizetype i = 0; i < size; ++i)
        junk[i] = i % 81 == 80 ? '\n' : char(0x20 + random.bounded(0x7f - 0x20));
    return junk;
}

} // namespace testsupport
