#pragma once

#include "platform/media/FrameSink.h"

#include <QWidget>

#include <memory>

namespace platform::media {

// The view a player draws into: it shows the last picture of its frame sink,
// fitted with black bars. The sink converts each picture at this view's size
// as it arrives; painting only draws the finished image. Works offscreen as well.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent = nullptr);
    ~VideoSurface() override;

    // The view itself when it is a surface; otherwise its surface child, made
    // on first use, which fills the view and stays behind its other children.
    static VideoSurface *surfaceFor(QWidget *view);

    // Shared with the player that draws into it, which may outlive the view.
    std::shared_ptr<FrameSink> frameSink() const { return sink_; }

    // Makes the player draw here: through the frame sink, or, with
    // KELVORA_VIDEO_OUTPUT=window where the window system has native windows
    // (X11, XWayland), into this view's native window, so that no picture is
    // converted or copied by the program.
    void attachPlayer(libvlc_media_player_t *player);
    static bool nativeWindowsAvailable();

    // Nothing to paint with when the library draws into the window.
    QPaintEngine *paintEngine() const override;

Q_SIGNALS:
    // A new picture arrived (on the view's thread, after the fact).
    void newPicture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<FrameSink> sink_;
    bool native_ = false;
};

} // namespace platform::media
