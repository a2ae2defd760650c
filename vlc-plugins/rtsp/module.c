/* RTSP 1.0 access for libVLC 3: plays rtsp:// addresses with RTP inside the
 * RTSP connection or over UDP. */
#include <vlc_common.h>
#include <vlc_plugin.h>
#include <vlc_demux.h>
#include <vlc_variables.h>

#include <strings.h>

/* libVLC 3 leaves the translation markers to each module. */
#ifndef N_
# define N_(str) (str)
#endif

#include "rtsp_access.h"

/* A live camera is watched as it happens: the playout delay only has to ride
 * out network jitter. 100 ms keeps the picture about 180 ms behind the camera
 * on loopback and still plays 50 ms of jitter without a stall (measured with
 * bench/playback and the live tests; GStreamer's rtspsrc defaults to 200). */
#define RTSP_CACHING_DEFAULT_MS 100

static int Open(vlc_object_t *);
static int64_t caching_ms(demux_t *);
static void Close(vlc_object_t *);
static int Refuse(vlc_object_t *);

vlc_module_begin()
    set_shortname("RTSP")
    set_description(N_("RTSP/RTP access"))
    set_category(CAT_INPUT)
    set_subcategory(SUBCAT_INPUT_ACCESS)
    set_capability("access_demux", 100)
    add_shortcut("rtsp")
    set_callbacks(Open, Close)
    add_bool("rtsp-tcp", true, N_("Use RTP over RTSP (TCP)"),
             N_("Use RTP over RTSP (TCP)"), true)
        change_safe()
    add_integer("rtsp-reply-timeout", 10000, N_("RTSP reply time-out (ms)"),
                N_("How long to wait for each RTSP reply, and for stream data "
                   "once playing, before giving up."), true)
        change_integer_range(100, 600000)
        change_safe()
    add_integer("rtsp-caching", RTSP_CACHING_DEFAULT_MS, N_("RTSP playout delay (ms)"),
                N_("How long received pictures and sound wait before they are "
                   "played, to ride out network jitter."), true)
        change_integer_range(0, 60000)
        change_safe()
    add_integer("rtsp-udp-timeout", 3000, N_("UDP silence before TCP (ms)"),
                N_("When no RTP packet arrives over UDP within this time, the "
                   "streams are set up again inside the RTSP connection."), true)
        change_integer_range(100, 600000)
        change_safe()

    /* When the session fails, libVLC would go on to try its byte-stream
     * accesses for rtsp:// (SAT>IP, RealRTSP), which talk to the same server
     * again and hide our failure behind time-outs of their own. This one
     * comes first and ends the search. */
    add_submodule()
        set_capability("access", 1000)
        add_shortcut("rtsp")
        set_callbacks(Refuse, NULL)
vlc_module_end()

/* libVLC's stream output names an obsolete option "rtsp-caching" too, and the
 * configuration lookup finds that one and answers 0. A value set on the
 * player or the media is a variable and wins; otherwise our default holds. */
static int64_t caching_ms(demux_t *demux)
{
    for (vlc_object_t *obj = VLC_OBJECT(demux); obj != NULL; obj = obj->obj.parent)
        if (var_Type(obj, "rtsp-caching") != 0)
            return var_InheritInteger(demux, "rtsp-caching");
    return RTSP_CACHING_DEFAULT_MS;
}

static int Demux(demux_t *demux)
{
    return rtsp_session_pump(demux, 20);
}

static int Control(demux_t *demux, int query, va_list args)
{
    demux_sys_t *sys = demux->p_sys;
    switch (query)
    {
        case DEMUX_CAN_SEEK:
        case DEMUX_CAN_PAUSE:
        case DEMUX_CAN_CONTROL_PACE:
            *va_arg(args, bool *) = false;
            return VLC_SUCCESS;
        case DEMUX_GET_PTS_DELAY:
            *va_arg(args, int64_t *) = INT64_C(1000) * caching_ms(demux);
            return VLC_SUCCESS;
        case DEMUX_GET_TIME:
            *va_arg(args, int64_t *) = sys->pcr > VLC_TS_0 ? sys->pcr - VLC_TS_0 : 0;
            return VLC_SUCCESS;
        case DEMUX_GET_LENGTH:
            *va_arg(args, int64_t *) = 0;
            return VLC_SUCCESS;
        case DEMUX_GET_POSITION:
            *va_arg(args, double *) = 0.0;
            return VLC_SUCCESS;
        default:
            return VLC_EGENERIC;
    }
}

static int Open(vlc_object_t *obj)
{
    demux_t *demux = (demux_t *)obj;
    if (demux->psz_access == NULL || strcasecmp(demux->psz_access, "rtsp")
     || demux->b_preparsing)
        return VLC_EGENERIC;
    if (rtsp_session_open(demux) != VLC_SUCCESS)
        return VLC_EGENERIC;
    demux->pf_demux = Demux;
    demux->pf_control = Control;
    return VLC_SUCCESS;
}

static int Refuse(vlc_object_t *obj)
{
    msg_Dbg(obj, "RTSP is played by the RTSP access only");
    return VLC_ETIMEOUT;
}

static void Close(vlc_object_t *obj)
{
    rtsp_session_close((demux_t *)obj);
}
