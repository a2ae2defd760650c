/*
 * Makes a reference still picture through a one-frame GStreamer pipeline and judges whether a
 * decoded frame shows it. stillPicture builds the picture with the same text element the camera
 * uses, pulls the single sample from an appsink and copies it into a QImage. showsStillPicture
 * shrinks both images to 64 x 48 and counts the points that differ, skipping the corners that the
 * clock, the noise and the picture number change. GStreamer is initialised once per process, on
 * first use.
 */
#include "StillPicture.h"
#include "PictureChecks.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace standin::rtsp {

QImage stillPicture(int width, int height)
{
    // call_once runs gst_init a single time even when several threads ask for pictures at once;
    // later calls skip it.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
    // through 4:2:0 like the camera's pictures: the bars' colours come out
    // otherwise when the source makes RGB itself
    const QByteArray line = QByteArray("videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=I420,width=")
                            + QByteArray::number(width) + ",height=" + QByteArray::number(height)
                            + " ! " + stillTextElement + " ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(line.constData(), &error);
    // A line that does not parse gives no pipeline; the error is freed and a null image comes
    // back.
    if (!pipeline) {
        g_clear_error(&error);
        return {};
    }
    // This is a new reference to the sink, released only after the pipeline has stopped.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QImage image;
    // Waits up to ten seconds for the one buffer (num-buffers=1); on a time-out or end of stream
    // nothing is pulled and the image stays null.
    if (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // BGRx takes four bytes a point, so 640 x 480 needs 1,228,800 bytes; a shorter buffer
            // leaves the image null instead of being read past its end. copy() detaches the image
            // from the mapped memory that is unmapped next.
            if (map.size >= gsize(width) * height * 4)
                image = QImage(map.data, width, height, width * 4, QImage::Format_RGB32).copy();
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    // The pipeline goes to NULL before the last unref so that its streaming stops before it is
    // freed.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return image;
}

QRectF stillClockArea()
{
    // "Sans 10" at 4 pixels from the corner: about 110 x 22 pixels of 640 x 480
    return QRectF(0, 0, 0.25, 0.08);
}

QRectF stillNoiseArea()
{
    return QRectF(0.75, 0.75, 0.25, 0.25);
}

bool showsStillPicture(const QImage &frame, const QImage &still, double *mismatch)
{
    if (frame.isNull() || still.isNull())
        return false;
    // Shrinking both to 64 x 48 lets pictures of any size compare and averages away fine coding
    // noise.
    const QSize size(64, 48);
    const QImage a = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage b = still.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QRectF clock = stillClockArea(), noise = stillNoiseArea();
    // Worked numbers: the clock is skipped for x ≤ 18 and y ≤ 5 (0.25 × 64 + 2, int(0.08 × 48) +
    // 2); the noise from x ≥ 46 and y ≥ 34. The two-point margins absorb scaling blur.
    const int clockRight = int(clock.right() * size.width()) + 2, clockBottom = int(clock.bottom() * size.height()) + 2;
    const int noiseLeft = int(noise.left() * size.width()) - 2, noiseTop = int(noise.top() * size.height()) - 2;
    // The live camera draws each picture's number over the top right corner.
    const QRect number = numberCell(kNumberFirstCell, size).united(numberCell(kNumberColumns - 1, size));
    const int numberLeft = number.left() - 2, numberBottom = number.bottom() + 2;
    int compared = 0, differ = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if ((x <= clockRight && y <= clockBottom) || (x >= noiseLeft && y >= noiseTop)
                || (x >= numberLeft && y <= numberBottom))
                continue;
            const QRgb p = a.pixel(x, y);
            // best starts at the largest possible sum, 765, and keeps the smallest difference
            // against the still's 3 x 3 neighbourhood (clamped at the edges), so a shift of one
            // point does not count as a mismatch.
            int best = 3 * 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, size.width() - 1), ny = std::clamp(y + dy, 0, size.height() - 1);
                    const QRgb q = b.pixel(nx, ny);
                    best = std::min(best, std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                                              + std::abs(qBlue(p) - qBlue(q)));
                }
            ++compared;
            // A point counts as differing only when even its closest neighbour is more than 90
            // off, summed over the three channels.
            differ += best > 90;
        }
    // With nothing compared the share is 1, which fails the check below.
    const double share = compared ? double(differ) / compared : 1;
    if (mismatch)
        *mismatch = share;
    return share < 0.04;
}

} // namespace standin::rtsp
