#pragma once

#include <QImage>
#include <QRectF>

namespace standin::rtsp {

// The live camera's still picture (ClipRtspServer::Live::still): colour bars
// standing still under a large still text across the top, which a decoder's
// concealment cannot guess from the bars below when the top slice is missing;
// a small clock in the top left corner (and the bars' patch of noise in the
// bottom right corner) change from picture to picture.

// The element that draws the text, in the camera's pipeline and the picture's.
inline constexpr const char *stillTextElement =
    "textoverlay text=\"KELVORA TEST CAMERA\" font-desc=\"Sans Bold 36\" valignment=top halignment=center ypad=40 "
    "shaded-background=true";
inline constexpr const char *stillClockFont = "Sans 10";

// The picture as the camera makes it, without the clock; a null image when
// GStreamer cannot make it.
QImage stillPicture(int width, int height);

// Where the clock may be drawn, in shares of the width and height.
QRectF stillClockArea();
// Where the noise is, likewise.
QRectF stillNoiseArea();

// Whether a picture shown is the camera's still picture, whole: compared
// outside the clock's and the noise's areas and the picture number's (see
// PictureChecks.h), each point within a small tolerance of the picture's
// points around it (coding and scaling blur the edges), and all but a few
// points (a stray block) matching. Scaled pictures of any size compare.
// The share of points that differ goes to *mismatch.
bool showsStillPicture(const QImage &frame, const QImage &still, double *mismatch = nullptr);

} // namespace standin::rtsp
