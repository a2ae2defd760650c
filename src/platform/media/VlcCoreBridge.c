#include "VlcCoreBridge.h"

#include <vlc_common.h>
#include <vlc_configuration.h>
#include <vlc_modules.h>
#include <vlc_variables.h>

#include <stdlib.h>
#include <string.h>

/* libVLC 3's media player begins with the common object members. */
static vlc_object_t *player_object(libvlc_media_player_t *player)
{
    return (vlc_object_t *)player;
}

void libvlc_media_player_set_rtspTcp(libvlc_media_player_t *player, int value)
{
    if (player == NULL)
        return;
    config_PutInt(player_object(player), "rtsp-tcp", (int64_t)value);
}

int libvlc_media_player_get_rtspTcp(libvlc_media_player_t *player)
{
    if (player == NULL || config_GetType("rtsp-tcp") == 0)
        return 1;
    return (int)config_GetInt(player_object(player), "rtsp-tcp");
}

void libvlc_media_player_pin_rtspTcp(libvlc_media_player_t *player, int value)
{
    if (player == NULL)
        return;
    vlc_object_t *object = player_object(player);
    var_Create(object, "rtsp-tcp", VLC_VAR_BOOL);
    var_SetBool(object, "rtsp-tcp", value != 0);
}

void libvlc_media_player_keep_ffmpeg_quiet(libvlc_media_player_t *player)
{
    if (player == NULL)
        return;
    vlc_object_t *object = player_object(player);
    var_Create(object, "quiet", VLC_VAR_BOOL);
    var_SetBool(object, "quiet", true);
}

/* Sets a module choice on the player unless the start options made one. */
static void choose_unless_chosen(libvlc_media_player_t *player, const char *name, const char *value)
{
    if (player == NULL)
        return;
    vlc_object_t *object = player_object(player);
    char *chosen = var_InheritString(object, name);
    if (chosen == NULL || *chosen == '\0' || !strcmp(chosen, "any"))
    {
        var_Create(object, name, VLC_VAR_STRING);
        var_SetString(object, name, value);
    }
    free(chosen);
}

void libvlc_media_player_skip_text_renderer(libvlc_media_player_t *player)
{
    choose_unless_chosen(player, "text-renderer", "none");
}

void libvlc_media_player_switch_off_audio(libvlc_media_player_t *player)
{
    if (player == NULL)
        return;
    vlc_object_t *object = player_object(player);
    char *aout = var_InheritString(object, "aout");
    const bool own = aout != NULL && !strncmp(aout, "amem", 4);
    free(aout);
    if (own)
        return;
    var_Create(object, "audio", VLC_VAR_BOOL);
    var_SetBool(object, "audio", false);
    if (libvlc_audio_get_track(player) > 0)
        libvlc_audio_set_track(player, -1);
}

void libvlc_media_player_prefer_software_decoding(libvlc_media_player_t *player)
{
    choose_unless_chosen(player, "avcodec-hw", "none");
}

void libvlc_media_player_show_whole_pictures_only(libvlc_media_player_t *player)
{
    if (player == NULL)
        return;
    vlc_object_t *object = player_object(player);
    var_Create(object, "avcodec-hurry-up", VLC_VAR_BOOL);
    var_SetBool(object, "avcodec-hurry-up", false);
    choose_unless_chosen(player, "avcodec-options", "{flags=-output_corrupt}");
}

int libvlc_media_player_take_decoder_pictures(libvlc_media_player_t *player)
{
    if (player == NULL || !module_exists("kelvora_vout"))
        return 0;
    vlc_object_t *object = player_object(player);
    var_Create(object, "vout", VLC_VAR_STRING);
    var_SetString(object, "vout", "kelvora_vout");
    return 1;
}

int libvlc_has_x11_output(void)
{
    return module_exists("xcb_window") && (module_exists("xcb_x11") || module_exists("gl"));
}

char *libvlc_media_player_get_resultString(libvlc_media_player_t *player)
{
    if (player == NULL)
        return NULL;
    /* The input of a play is a child of its player; only it has the variable. */
    char *text = NULL;
    vlc_list_t *children = vlc_list_children(player_object(player));
    if (children == NULL)
        return NULL;
    for (int i = children->i_count - 1; i >= 0 && text == NULL; i--)
    {
        vlc_object_t *child = children->p_values[i].p_address;
        if (var_Type(child, "result-string") != 0)
        {
            char *value = var_GetString(child, "result-string");
            if (value != NULL && *value != '\0')
                text = value;
            else
                free(value);
        }
    }
    vlc_list_release(children);
    return text;
}
