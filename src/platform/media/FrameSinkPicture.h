#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::media {

// How a picture lies in the frame sink's memory, as the sink answered the
// video output: planar 4:2:0, studio range (I420) or full range (J420), or
// RGB32 for any other layout (libVLC converts those).
struct PictureLayout {
    bool planar = true;
    bool fullRange = false;
    unsigned width = 0, height = 0;
    unsigned pitchY = 0, pitchC = 0, linesY = 0, linesC = 0;

    // The layout libVLC's copies need for a picture of the size: whole 32-byte
    // rows and 16-line blocks.
    static PictureLayout of(bool planar, bool fullRange, unsigned width, unsigned height);
    size_t bytes() const { return size_t(pitchY) * linesY + 2 * size_t(pitchC) * linesC; }
    QSize size() const { return QSize(int(width), int(height)); }
    bool operator==(const PictureLayout &) const = default;
};

// One picture as the video output copied it.
struct SinkPicture {
    PictureLayout layout;
    std::vector<uchar> data;
    uint64_t fingerprint = 0;

    // A sparse sample of every plane: a stalled stream's output shows the very
    // same picture again, while any new camera picture differs in many places.
    uint64_t computeFingerprint() const;
    // The visible part (up to `visible`, which must fit the layout) scaled to
    // `out` by nearest neighbour, as RGB32; null for an empty size.
    QImage toImage(const QSize &visible, const QSize &out) const;
};

// The size a picture of `visible` is shown at in a view of `shown` pixels:
// fitted, keeping its aspect, never larger than the picture itself.
QSize fittedSize(const QSize &visible, const QSize &shown);

} // namespace platform::media
