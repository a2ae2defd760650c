// What the player offers besides playing, forwarded to libVLC: sound, picture
// geometry, tracks, chapters and titles.
#include "player/VLCMediaPlayer.h"

#include <algorithm>

namespace {

// Copies the library's string as UTF-8 and frees it with libvlc_free; a null answer gives an empty
// string.
QString takeText(char *text)
{
    const QString out = QString::fromUtf8(text ? text : "");
    libvlc_free(text);
    return out;
}

// Walks the linked list and adds one name for each entry, so an entry without a name still takes a
// place, as an empty string. The list is released afterwards, and a null list gives no names.
QStringList trackNames(libvlc_track_description_t *list)
{
    QStringList names;
    for (auto *t = list; t; t = t->p_next)
        names << QString::fromUtf8(t->psz_name ? t->psz_name : "");
    if (list)
        libvlc_track_description_list_release(list);
    return names;
}

// Any negative answer from the library becomes kNoIndex, so -1 gives 2147483647, while 0 and above
// pass through unchanged.
int indexOrNone(int value) { return value < 0 ? VLCMediaPlayer::kNoIndex : value; }

} // namespace

// Created on first use and owned by the player; every later call returns the same object.
VLCAudio *VLCMediaPlayer::audio()
{
    if (!audio_)
        audio_ = std::make_unique<VLCAudio>(this);
    return audio_.get();
}

// The aspect ratio and the crop are the player's own values: no input lock.
QString VLCMediaPlayer::videoAspectRatio() const
{
    return instance_ ? takeText(libvlc_video_get_aspect_ratio(instance_)) : QString();
}

void VLCMediaPlayer::setVideoAspectRatio(const QString &ratio)
{
    // The text is converted to UTF-8 now and captured by value because the call runs later on the
    // control thread; an empty text reaches the library as nullptr.
    control([ratio = ratio.toUtf8()](libvlc_media_player_t *instance) {
        libvlc_video_set_aspect_ratio(instance, ratio.isEmpty() ? nullptr : ratio.constData());
    });
}

QString VLCMediaPlayer::videoCropGeometry() const
{
    return instance_ ? takeText(libvlc_video_get_crop_geometry(instance_)) : QString();
}

void VLCMediaPlayer::setVideoCropGeometry(const QString &geometry)
{
    control([geometry = geometry.toUtf8()](libvlc_media_player_t *instance) {
        libvlc_video_set_crop_geometry(instance, geometry.isEmpty() ? nullptr : geometry.constData());
    });
}

void VLCMediaPlayer::setDeinterlaceFilter(const QString &mode)
{
    control([mode = mode.toUtf8()](libvlc_media_player_t *instance) {
        libvlc_video_set_deinterlace(instance, mode.isEmpty() ? nullptr : mode.constData());
    });
}

// The rest asks the input, whose lock a queued stop may hold.
int VLCMediaPlayer::currentVideoSubTitleIndex() const
{
    // Without a library player, or with a queued call still to run, this answers kNoIndex at once
    // instead of waiting on the input lock.
    return inputReachable() ? indexOrNone(libvlc_video_get_spu(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentVideoSubTitleIndex(int index)
{
    // The index reaches the library as given; kNoIndex is not mapped back.
    control([index](libvlc_media_player_t *instance) { libvlc_video_set_spu(instance, index); });
}

QStringList VLCMediaPlayer::videoSubTitlesNames() const
{
    return inputReachable() ? trackNames(libvlc_video_get_spu_description(instance_)) : QStringList();
}

int VLCMediaPlayer::currentAudioTrackIndex() const
{
    return inputReachable() ? indexOrNone(libvlc_audio_get_track(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentAudioTrackIndex(int index)
{
    control([index](libvlc_media_player_t *instance) { libvlc_audio_set_track(instance, index); });
}

QStringList VLCMediaPlayer::audioTrackNames() const
{
    return inputReachable() ? trackNames(libvlc_audio_get_track_description(instance_)) : QStringList();
}

int VLCMediaPlayer::currentChapterIndex() const
{
    return inputReachable() ? indexOrNone(libvlc_media_player_get_chapter(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentChapterIndex(int index)
{
    control([index](libvlc_media_player_t *instance) { libvlc_media_player_set_chapter(instance, index); });
}

int VLCMediaPlayer::countOfChapters() const
{
    // A negative count from the library is clamped by std::max, so -1 gives 0, the same answer as
    // for an unreachable input.
    return inputReachable() ? std::max(0, libvlc_media_player_get_chapter_count(instance_)) : 0;
}

int VLCMediaPlayer::currentTitleIndex() const
{
    return inputReachable() ? indexOrNone(libvlc_media_player_get_title(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentTitleIndex(int index)
{
    control([index](libvlc_media_player_t *instance) { libvlc_media_player_set_title(instance, index); });
}

int VLCMediaPlayer::countOfTitles() const
{
    return inputReachable() ? std::max(0, libvlc_media_player_get_title_count(instance_)) : 0;
}

int VLCMediaPlayer::audioChannel() const
{
    // The library's value passes through unmapped; 0 is returned only when the input cannot be
    // reached.
    return inputReachable() ? libvlc_audio_get_channel(instance_) : 0;
}

void VLCMediaPlayer::setAudioChannel(int channel)
{
    control([channel](libvlc_media_player_t *instance) { libvlc_audio_set_channel(instance, channel); });
}
