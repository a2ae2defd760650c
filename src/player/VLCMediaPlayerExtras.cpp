// What the player offers besides playing, forwarded to libVLC: sound, picture
// geometry, tracks, chapters and titles.
#include "player/VLCMediaPlayer.h"

#include <algorithm>

namespace {

QString takeText(char *text)
{
    const QString out = QString::fromUtf8(text ? text : "");
    libvlc_free(text);
    return out;
}

QStringList trackNames(libvlc_track_description_t *list)
{
    QStringList names;
    for (auto *t = list; t; t = t->p_next)
        names << QString::fromUtf8(t->psz_name ? t->psz_name : "");
    if (list)
        libvlc_track_description_list_release(list);
    return names;
}

int indexOrNone(int value) { return value < 0 ? VLCMediaPlayer::kNoIndex : value; }

} // namespace

VLCAudio *VLCMediaPlayer::audio()
{
    if (!audio_)
        audio_ = std::make_unique<VLCAudio>(instance_);
    return audio_.get();
}

QString VLCMediaPlayer::videoAspectRatio() const
{
    return instance_ ? takeText(libvlc_video_get_aspect_ratio(instance_)) : QString();
}

void VLCMediaPlayer::setVideoAspectRatio(const QString &ratio)
{
    if (instance_)
        libvlc_video_set_aspect_ratio(instance_, ratio.isEmpty() ? nullptr : ratio.toUtf8().constData());
}

QString VLCMediaPlayer::videoCropGeometry() const
{
    return instance_ ? takeText(libvlc_video_get_crop_geometry(instance_)) : QString();
}

void VLCMediaPlayer::setVideoCropGeometry(const QString &geometry)
{
    if (instance_)
        libvlc_video_set_crop_geometry(instance_, geometry.isEmpty() ? nullptr : geometry.toUtf8().constData());
}

void VLCMediaPlayer::setDeinterlaceFilter(const QString &mode)
{
    if (instance_)
        libvlc_video_set_deinterlace(instance_, mode.isEmpty() ? nullptr : mode.toUtf8().constData());
}

int VLCMediaPlayer::currentVideoSubTitleIndex() const
{
    return instance_ ? indexOrNone(libvlc_video_get_spu(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentVideoSubTitleIndex(int index)
{
    if (instance_)
        libvlc_video_set_spu(instance_, index);
}

QStringList VLCMediaPlayer::videoSubTitlesNames() const
{
    return instance_ ? trackNames(libvlc_video_get_spu_description(instance_)) : QStringList();
}

int VLCMediaPlayer::currentAudioTrackIndex() const
{
    return instance_ ? indexOrNone(libvlc_audio_get_track(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentAudioTrackIndex(int index)
{
    if (instance_)
        libvlc_audio_set_track(instance_, index);
}

QStringList VLCMediaPlayer::audioTrackNames() const
{
    return instance_ ? trackNames(libvlc_audio_get_track_description(instance_)) : QStringList();
}

int VLCMediaPlayer::currentChapterIndex() const
{
    return instance_ ? indexOrNone(libvlc_media_player_get_chapter(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentChapterIndex(int index)
{
    if (instance_)
        libvlc_media_player_set_chapter(instance_, index);
}

int VLCMediaPlayer::countOfChapters() const
{
    return instance_ ? std::max(0, libvlc_media_player_get_chapter_count(instance_)) : 0;
}

int VLCMediaPlayer::currentTitleIndex() const
{
    return instance_ ? indexOrNone(libvlc_media_player_get_title(instance_)) : kNoIndex;
}

void VLCMediaPlayer::setCurrentTitleIndex(int index)
{
    if (instance_)
        libvlc_media_player_set_title(instance_, index);
}

int VLCMediaPlayer::countOfTitles() const
{
    return instance_ ? std::max(0, libvlc_media_player_get_title_count(instance_)) : 0;
}

int VLCMediaPlayer::audioChannel() const
{
    return instance_ ? libvlc_audio_get_channel(instance_) : 0;
}

void VLCMediaPlayer::setAudioChannel(int channel)
{
    if (instance_)
        libvlc_audio_set_channel(instance_, channel);
}
