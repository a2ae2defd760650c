/*
 * Lays out and converts the pictures the frame sink receives. A layout fixes each plane's padded
 * pitch and line count, and a sparse hash tells pictures apart. Conversion to RGB32 scales from
 * the visible part by nearest neighbour. It turns 4:2:0 YUV into RGB with fixed-point BT.601, or
 * copies RV32 pixels as they are.
 */
#include "platform/media/FrameSinkPicture.h"

namespace platform::media {

namespace {

uchar clamp8(int v)
{
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// BT.601, as H.264 cameras send it: studio range (16-235) unless the stream
// says full range. Coefficients in 1/256.
struct Yuv {
    int offset, luma, rv, gu, gv, bu;
};
constexpr Yuv kStudio{16, 298, 409, 100, 208, 516};
constexpr Yuv kFull{0, 256, 359, 88, 183, 454};

QRgb rgbOf(const Yuv &k, int y, int u, int v)
{
    // The +128 rounds before the shift by 8. For example, studio Y=235 with U=V=128 gives
    // (219*298+128)>>8 = 255, which is white.
    const int c = (y - k.offset) * k.luma + 128;
    const int d = u - 128, e = v - 128;
    return qRgb(clamp8((c + k.rv * e) >> 8), clamp8((c - k.gu * d - k.gv * e) >> 8), clamp8((c + k.bu * d) >> 8));
}

// Source columns for each output column of a nearest-neighbour scale.
std::vector<int> sampleColumns(int visible, int out)
{
    // An output width of 0 or less yields no columns. Halving 640 to 320 samples columns 0, 2, 4
    // and so on.
    std::vector<int> columns(size_t(out > 0 ? out : 0));
    for (int x = 0; x < out; ++x)
        columns[size_t(x)] = int(qint64(x) * visible / out);
    return columns;
}

QImage convertPlanar(const SinkPicture &p, const QSize &visible, const QSize &out)
{
    const PictureLayout &l = p.layout;
    QImage image(out, QImage::Format_RGB32);
    const Yuv &k = l.fullRange ? kFull : kStudio;
    const uchar *y = p.data.data();
    const uchar *u = y + size_t(l.pitchY) * l.linesY;
    const uchar *v = u + size_t(l.pitchC) * l.linesC;
    const std::vector<int> columns = sampleColumns(visible.width(), out.width());
    for (int row = 0; row < out.height(); ++row) {
        const int sy = int(qint64(row) * visible.height() / out.height());
        const uchar *yRow = y + size_t(sy) * l.pitchY;
        // The chroma planes have half the rows and columns, so each chroma sample covers a 2x2
        // block of luma.
        const uchar *uRow = u + size_t(sy / 2) * l.pitchC;
        const uchar *vRow = v + size_t(sy / 2) * l.pitchC;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < out.width(); ++x) {
            const int sx = columns[size_t(x)];
            line[x] = rgbOf(k, yRow[sx], uRow[sx / 2], vRow[sx / 2]);
        }
    }
    return image;
}

QImage scaleRgb(const SinkPicture &p, const QSize &visible, const QSize &out)
{
    // libVLC's RV32 is 0x00RRGGBB in native order, as QImage's RGB32.
    QImage image(out, QImage::Format_RGB32);
    const std::vector<int> columns = sampleColumns(visible.width(), out.width());
    for (int row = 0; row < out.height(); ++row) {
        const int sy = int(qint64(row) * visible.height() / out.height());
        const auto *source = reinterpret_cast<const quint32 *>(p.data.data() + size_t(sy) * p.layout.pitchY);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < out.width(); ++x)
            line[x] = 0xff000000u | source[columns[size_t(x)]];
    }
    return image;
}

} // namespace

PictureLayout PictureLayout::of(bool planar, bool fullRange, unsigned width, unsigned height)
{
    PictureLayout l;
    l.planar = planar;
    l.fullRange = fullRange;
    l.width = width;
    l.height = height;
    // Lines round up to a multiple of 16 and pitches to 32 bytes. For example, planar 1920x1080
    // gives pitchY 1920, linesY 1088, pitchC 960 and linesC 544.
    l.linesY = (height + 15) & ~15u;
    if (planar) {
        l.pitchY = (width + 31) & ~31u;
        l.pitchC = ((width + 1) / 2 + 31) & ~31u;
        l.linesC = l.linesY / 2;
    } else {
        l.pitchY = (width * 4 + 31) & ~31u;
    }
    return l;
}

uint64_t SinkPicture::computeFingerprint() const
{
    // An xor-then-multiply hash taken over every 127th byte only, which keeps it cheap on large
    // pictures.
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < data.size(); i += 127)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

QImage SinkPicture::toImage(const QSize &visible, const QSize &out) const
{
    if (visible.isEmpty() || out.isEmpty() || data.empty())
        return {};
    return layout.planar ? convertPlanar(*this, visible, out) : scaleRgb(*this, visible, out);
}

QSize fittedSize(const QSize &visible, const QSize &shown)
{
    if (visible.isEmpty() || shown.isEmpty())
        return {};
    // The result keeps the aspect ratio and is never enlarged. For example, 1920x1080 into 800x800
    // gives 800x450, while 640x480 into 1920x1080 stays 640x480.
    return visible.scaled(shown, Qt::KeepAspectRatio).boundedTo(visible);
}

} // namespace platform::media
