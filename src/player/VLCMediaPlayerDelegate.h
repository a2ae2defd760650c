#pragma once

#include <QString>

class VLCMediaPlayer;

inline const QString kVLCMediaPlayerStateChanged = QStringLiteral("VLCMediaPlayerStateChanged");
inline const QString kVLCMediaPlayerTimeChanged = QStringLiteral("VLCMediaPlayerTimeChanged");

// Told of a player's changes, on the main thread. Both calls are optional; each
// gets the player the notification is about (its object).
class VLCMediaPlayerDelegate {
public:
    virtual ~VLCMediaPlayerDelegate() = default;
    // After each state change, once the state and what came with it are stored.
    virtual void mediaPlayerStateChanged(VLCMediaPlayer *) {}
    // After each time change, once the times are stored.
    virtual void mediaPlayerTimeChanged(VLCMediaPlayer *) {}
};
