#pragma once

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <optional>

namespace standin::rtsp {

// What a player shows of the stand-in cameras, judged from its picture.

// Decoder concealment before a keyframe: a flat mid-grey over most of the
// picture (the test pictures are bars of full colours).
inline bool looksGrey(const QImage &frame, int step = 8)
{
    int grey = 0, all = 0;
    for (int y = 0; y < frame.height(); y += step)
        for (int x = 0; x < frame.width(); x += step, ++all) {
            const QRgb c = frame.pixel(x, y);
            grey += std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12 && qGreen(c) > 90
                    && qGreen(c) < 170;
        }
    return all > 0 && grey * 2 > all;
}

// The share of the picture that is white (the live camera's "white" pattern).
inline double whiteShare(const QImage &frame, int step = 8)
{
    int white = 0, all = 0;
    for (int y = 0; y < frame.height(); y += step)
        for (int x = 0; x < frame.width(); x += step, ++all)
            white += qGray(frame.pixel(x, y)) > 200;
    return all ? double(white) / all : 0;
}

// The live camera numbers its pictures and draws each number into the top row
// of a 40 x 30 grid of cells over the picture: a white cell, the number's 16
// bits (white for 1, most significant first), a black cell. Cells of 16
// pixels at 640 x 480 outlast the encoder, and the player's picture can be
// read at any size.
constexpr int kNumberColumns = 40;
constexpr int kNumberRows = 30;
constexpr int kNumberFirstCell = 22;  // the white cell; the black one is the last of the row
constexpr int kNumberBits = 16;

// Cell 0 .. 39 of the top row, in a picture of the size.
inline QRect numberCell(int cell, const QSize &size)
{
    const int left = cell * size.width() / kNumberColumns;
    const int right = (cell + 1) * size.width() / kNumberColumns;
    return QRect(left, 0, right - left, size.height() / kNumberRows);
}

// The number the camera drew into the picture; none when the picture carries
// no readable number (a grey concealed picture, another source).
inline std::optional<int> pictureNumber(const QImage &frame)
{
    // The mean grey of a cell's inner half, away from the edges the encoder blurs.
    const auto level = [&frame](int cell) {
        const QRect all = numberCell(cell, frame.size());
        const QRect inner = all.adjusted(all.width() / 4, all.height() / 4, -all.width() / 4, -all.height() / 4);
        int sum = 0, n = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x, ++n)
                sum += qGray(frame.pixel(x, y));
        return n ? sum / n : 128;
    };
    const auto bit = [&level](int cell) -> std::optional<bool> {
        const int grey = level(cell);
        if (grey > 170)
            return true;
        if (grey < 85)
            return false;
        return std::nullopt;
    };
    if (frame.isNull() || numberCell(0, frame.size()).isEmpty() || bit(kNumberFirstCell) != true
        || bit(kNumberColumns - 1) != false)
        return std::nullopt;
    int number = 0;
    for (int i = 0; i < kNumberBits; ++i) {
        const std::optional<bool> b = bit(kNumberFirstCell + 1 + i);
        if (!b)
            return std::nullopt;
        number = number << 1 | int(*b);
    }
    return number;
}

} // namespace standin::rtsp
