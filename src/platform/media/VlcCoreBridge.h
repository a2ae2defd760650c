#pragma once

// What the player needs of libVLC beyond its published interface, reached
// through libvlccore: the media player is a libVLC object in libVLC 3.
#include <vlc/vlc.h>

#ifdef __cplusplus
extern "C" {
#endif

// Stores the value as the library-wide "rtsp-tcp" option of the RTSP access:
// nonzero plays RTP inside the RTSP connection, 0 over UDP. Every RTSP session
// started afterwards reads it, whatever player starts it.
void libvlc_media_player_set_rtspTcp(libvlc_media_player_t *player, int value);

// The current value of "rtsp-tcp" (1 when the RTSP access is not installed).
int libvlc_media_player_get_rtspTcp(libvlc_media_player_t *player);

// Keeps the value for this player's plays from now on, whatever the
// library-wide value becomes: a play reads it when its input opens the RTSP
// session, on the input's own thread, later than the play is asked for.
void libvlc_media_player_pin_rtspTcp(libvlc_media_player_t *player, int value);

// Keeps FFmpeg's own log at its quiet level in this player's decoders.
// libVLC's FFmpeg modules set FFmpeg's process-wide log level from the
// "verbose" start option, and FFmpeg then writes its lines ("Reinit context
// to 640x480") to the console itself, past the library's log callback. The
// modules' own messages still reach that callback.
void libvlc_media_player_keep_ffmpeg_quiet(libvlc_media_player_t *player);

// Leaves the text renderer out of the player's video output unless the start
// options chose one. libVLC loads it with every new output, twice, and each
// load builds the font database anew (about 10 ms before the first picture);
// our pictures carry no subtitles or on-screen text.
void libvlc_media_player_skip_text_renderer(libvlc_media_player_t *player);

// Plays without sound from now on, unless the player hands its sound to the
// program (audio callbacks), which needs no sound device. Deselects a sound
// track that is already playing.
void libvlc_media_player_switch_off_audio(libvlc_media_player_t *player);

// Leaves hardware decoding out unless the start options chose it, so that no
// hardware decoder device is opened on every play only for its pictures to be
// copied back to memory. (libVLC 3 still offers the hardware picture formats
// to the video output first; the frame sink turns them down.)
void libvlc_media_player_prefer_software_decoding(libvlc_media_player_t *player);

// Keeps pictures decoded from missing references off the screen. Behind on a
// busy machine, libVLC's decoder drops pictures before decoding them ("More
// than 11 late frames"), and its input flushes the decoder when the stream's
// clock comes too late ("PCR is called too late"): the pictures after either
// lack what they refer to, and the decoder would show them concealed with
// grey until the next keyframe. Here it decodes every picture it gets, and
// shows none from a broken chain: after a flush the picture stands until
// the next keyframe.
void libvlc_media_player_show_whole_pictures_only(libvlc_media_player_t *player);

// After libvlc_video_set_callbacks: the callbacks get the decoder's pictures
// through our video output, cropped to their visible part, instead of through
// libVLC's memory output, which puts a scaler between decoder and program
// whenever a decoder picture has padding rows. The format callback is then
// offered the decoder's chroma at the visible size; taking both as they are
// spares every conversion. Returns 0 (and changes nothing) when the output is
// not installed.
int libvlc_media_player_take_decoder_pictures(libvlc_media_player_t *player);

// Whether libVLC can draw into a native X11 window (its X11 output modules
// are installed).
int libvlc_has_x11_output(void);

// A copy (free() it) of the "result-string" of the player's current input: the
// text of the last RTSP reply. NULL when there is no input or no text.
char *libvlc_media_player_get_resultString(libvlc_media_player_t *player);

#ifdef __cplusplus
}
#endif
