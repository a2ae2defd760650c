/* Video output for libVLC 3 that hands the decoder's own pictures to the
 * program's video callbacks (libvlc_video_set_callbacks and
 * libvlc_video_set_format_callbacks).
 *
 * libVLC's own memory output makes its pictures as large as the size the
 * program answers and shows all of it, so a decoder picture with padding rows
 * (1920x1088 for a 1080p stream) always differs from it, and libVLC puts a
 * scaler between the two for every picture. This output keeps the decoder's
 * format as it is and copies only the visible rows into the program's planes:
 * no converter runs as long as the program takes the decoder's chroma at the
 * visible size. Asked for anything else, it behaves like the memory output
 * and lets libVLC convert. */
#include <vlc_common.h>
#include <vlc_plugin.h>
#include <vlc_picture_pool.h>
#include <vlc_variables.h>
#include <vlc_vout_display.h>

#include <string.h>

#ifndef N_
# define N_(str) (str)
#endif

static int Open(vlc_object_t *);
static void Close(vlc_object_t *);

vlc_module_begin()
    set_shortname("Frame sink")
    set_description(N_("Decoder pictures to the video callbacks"))
    set_category(CAT_VIDEO)
    set_subcategory(SUBCAT_VIDEO_VOUT)
    /* Only ever chosen by name. */
    set_capability("vout display", 0)
    add_shortcut("kelvora_vout")
    set_callbacks(Open, Close)
vlc_module_end()

typedef unsigned (*format_cb)(void **, char *, unsigned *, unsigned *, unsigned *, unsigned *);
typedef void *(*lock_cb)(void *, void **);
typedef void (*unlock_cb)(void *, void *, void *const *);
typedef void (*display_cb)(void *, void *);
typedef void (*cleanup_cb)(void *);

struct vout_display_sys_t {
    lock_cb lock;
    unlock_cb unlock;
    display_cb display;
    cleanup_cb cleanup;
    void *opaque;
    void *picture;
    picture_pool_t *pool;
    /* The program's pictures: the visible part of the decoder's (cropped) or
     * what libVLC converts to. */
    video_format_t out;
    bool cropped;
    unsigned pitches[PICTURE_PLANE_MAX];
    unsigned lines[PICTURE_PLANE_MAX];
};

static picture_pool_t *Pool(vout_display_t *vd, unsigned count)
{
    vout_display_sys_t *sys = vd->sys;
    if (sys->pool == NULL)
        sys->pool = picture_pool_NewFromFormat(&vd->fmt, count);
    return sys->pool;
}

/* The visible part of the decoder's picture, row by row, into the program's
 * planes: the padding rows and columns stay behind. */
static void CopyVisible(picture_t *dst, const picture_t *src)
{
    const vlc_chroma_description_t *dsc = vlc_fourcc_GetChromaDescription(src->format.i_chroma);
    for (int i = 0; i < src->i_planes && i < dst->i_planes; i++) {
        plane_t from = src->p[i];
        if (dsc != NULL && (unsigned)i < dsc->plane_count) {
            const unsigned row = src->format.i_y_offset * dsc->p[i].h.num / dsc->p[i].h.den;
            const unsigned column = src->format.i_x_offset * dsc->p[i].w.num / dsc->p[i].w.den;
            from.p_pixels += (size_t)row * from.i_pitch + (size_t)column * from.i_pixel_pitch;
            from.i_lines -= row;
        }
        plane_CopyVisiblePixels(&dst->p[i], &from);
    }
}

static void Prepare(vout_display_t *vd, picture_t *pic, subpicture_t *subpic)
{
    vout_display_sys_t *sys = vd->sys;
    void *planes[PICTURE_PLANE_MAX] = {NULL};
    sys->picture = sys->lock(sys->opaque, planes);

    picture_resource_t rsc = {.p_sys = NULL};
    for (unsigned i = 0; i < PICTURE_PLANE_MAX; i++) {
        rsc.p[i].p_pixels = planes[i];
        rsc.p[i].i_lines = sys->lines[i];
        rsc.p[i].i_pitch = sys->pitches[i];
    }
    picture_t *locked = picture_NewFromResource(&sys->out, &rsc);
    if (locked != NULL) {
        if (sys->cropped)
            CopyVisible(locked, pic);
        else
            picture_CopyPixels(locked, pic);
        picture_Release(locked);
    }
    if (sys->unlock != NULL)
        sys->unlock(sys->opaque, sys->picture, planes);
    (void)subpic;
}

static void Display(vout_display_t *vd, picture_t *pic, subpicture_t *subpic)
{
    vout_display_sys_t *sys = vd->sys;
    if (sys->display != NULL)
        sys->display(sys->opaque, sys->picture);
    picture_Release(pic);
    if (subpic != NULL)
        subpicture_Delete(subpic);
}

static int Control(vout_display_t *vd, int query, va_list args)
{
    (void)vd;
    (void)args;
    /* There is no window: placing the picture in one changes nothing. */
    switch (query) {
    case VOUT_DISPLAY_CHANGE_DISPLAY_SIZE:
    case VOUT_DISPLAY_CHANGE_DISPLAY_FILLED:
    case VOUT_DISPLAY_CHANGE_ZOOM:
    case VOUT_DISPLAY_CHANGE_SOURCE_ASPECT:
        return VLC_SUCCESS;
    default:
        return VLC_EGENERIC;
    }
}

static int Open(vlc_object_t *object)
{
    vout_display_t *vd = (vout_display_t *)object;
    format_cb setup = var_InheritAddress(vd, "vmem-setup");
    lock_cb lock = var_InheritAddress(vd, "vmem-lock");
    if (setup == NULL || lock == NULL) {
        msg_Err(vd, "no video callbacks to hand pictures to");
        return VLC_EGENERIC;
    }
    /* Pictures in a video device's memory (tried first by the decoder even
     * when software decoding is asked for) would need a device converter and
     * a scaler to reach the program: turned down, the decoder goes on to its
     * software pictures. */
    const vlc_chroma_description_t *dsc = vlc_fourcc_GetChromaDescription(vd->fmt.i_chroma);
    if (dsc == NULL || dsc->plane_count == 0) {
        msg_Dbg(vd, "no %4.4s pictures: they are not in memory", (const char *)&vd->fmt.i_chroma);
        return VLC_EGENERIC;
    }
    vout_display_sys_t *sys = calloc(1, sizeof(*sys));
    if (unlikely(sys == NULL))
        return VLC_ENOMEM;
    sys->lock = lock;
    sys->unlock = var_InheritAddress(vd, "vmem-unlock");
    sys->display = var_InheritAddress(vd, "vmem-display");
    sys->cleanup = var_InheritAddress(vd, "vmem-cleanup");
    sys->opaque = var_InheritAddress(vd, "vmem-data");

    /* Offered: the decoder's chroma at the visible size. */
    video_format_t fmt;
    video_format_ApplyRotation(&fmt, &vd->fmt);
    const bool upright = fmt.orientation == vd->fmt.orientation;
    char chroma[5] = {0};
    memcpy(chroma, &fmt.i_chroma, 4);
    unsigned width = fmt.i_visible_width, height = fmt.i_visible_height;
    if (setup(&sys->opaque, chroma, &width, &height, sys->pitches, sys->lines) == 0) {
        msg_Err(vd, "the program took no pictures");
        free(sys);
        return VLC_EGENERIC;
    }
    const vlc_fourcc_t wanted = vlc_fourcc_GetCodecFromString(VIDEO_ES, chroma);
    if (wanted == 0) {
        msg_Err(vd, "the program asked for an unknown chroma %4.4s", chroma);
        if (sys->cleanup != NULL)
            sys->cleanup(sys->opaque);
        free(sys);
        return VLC_EGENERIC;
    }

    sys->cropped = upright && wanted == fmt.i_chroma && width == fmt.i_visible_width
                   && height == fmt.i_visible_height;
    if (!sys->cropped) {
        /* Something else: libVLC converts the pictures to exactly that. */
        fmt.i_chroma = wanted;
        fmt.i_width = fmt.i_visible_width = width;
        fmt.i_height = fmt.i_visible_height = height;
        fmt.i_x_offset = fmt.i_y_offset = 0;
        fmt.i_rmask = fmt.i_gmask = fmt.i_bmask = 0;
        video_format_FixRgb(&fmt);
        vd->fmt = fmt;
    }
    msg_Dbg(vd, "pictures of %ux%u %4.4s to the program, %s", width, height, chroma,
            sys->cropped ? "as decoded" : "converted");
    sys->out = fmt;
    sys->out.i_chroma = wanted;
    sys->out.i_width = sys->out.i_visible_width = width;
    sys->out.i_height = sys->out.i_visible_height = height;
    sys->out.i_x_offset = sys->out.i_y_offset = 0;

    vd->sys = sys;
    vd->pool = Pool;
    vd->prepare = Prepare;
    vd->display = Display;
    vd->control = Control;
    vout_display_SendEventDisplaySize(vd, width, height);
    vout_display_DeleteWindow(vd, NULL);
    return VLC_SUCCESS;
}

static void Close(vlc_object_t *object)
{
    vout_display_t *vd = (vout_display_t *)object;
    vout_display_sys_t *sys = vd->sys;
    if (sys->cleanup != NULL)
        sys->cleanup(sys->opaque);
    if (sys->pool != NULL)
        picture_pool_Release(sys->pool);
    free(sys);
}
