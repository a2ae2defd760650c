#pragma once

#include <QImage>

#include <cstdlib>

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

} // namespace standin::rtsp
