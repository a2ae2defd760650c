#pragma once

class VLCMediaPlayer;

// The sound controls of one player, used on the main thread like the player:
// the setters are queued on its control thread, the getters answer as for a
// player without sound output while a queued call is to run (the sound output
// is reached through the input, whose lock a stop holds).
class VLCAudio {
public:
    explicit VLCAudio(VLCMediaPlayer *player) : player_(player) {}

    // 0 to 200 (per cent); -1 without sound output.
    int volume() const;
    void setVolume(int volume);
    bool isMuted() const;
    void setMute(bool muted);

private:
    VLCMediaPlayer *player_;
};
