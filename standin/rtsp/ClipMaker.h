#pragma once

#include <QString>

namespace standin::rtsp {

// A test clip as the cameras send it: H.264 baseline, 640x480 at 25 fps,
// starting with a keyframe, with or without AAC sound.
struct ClipSpec {
    int seconds = 10;
    bool audio = true;
};

// The folder clips are cached in: KELVORA_CLIP_CACHE, else a folder in the
// system's temporary folder.
QString clipCacheDir();

// Makes the clip with ffmpeg into the cache folder, or reuses the one made
// before. Returns its path, or an empty text (and the reason) on failure.
QString makeClip(const ClipSpec &spec, const QString &cacheDir = clipCacheDir(),
                 QString *error = nullptr);

} // namespace standin::rtsp
