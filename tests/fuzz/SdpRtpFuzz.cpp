// A session description and the RTP and RTCP packets of its streams: the text
// up to the first zero byte is the description; after it come packets, each
// as one byte (the stream, bit 7 for RTCP), two bytes of length and the packet.
#include <vlc_common.h>
#include <vlc_block.h>
#include <vlc_demux.h>
#include <vlc_es_out.h>

extern "C" {
#include "rtsp/rtp_tracks.h"
#include "rtsp/sdp.h"
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

es_out_id_t *fakeAdd(es_out_t *out, const es_format_t *)
{
    return reinterpret_cast<es_out_id_t *>(out);
}
int fakeSend(es_out_t *, es_out_id_t *, block_t *block)
{
    block_ChainRelease(block);
    return VLC_SUCCESS;
}
void fakeDel(es_out_t *, es_out_id_t *) {}
int fakeControl(es_out_t *, int, va_list)
{
    return VLC_EGENERIC;
}
void fakeDestroy(es_out_t *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t *zero = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t textLen = zero ? size_t(zero - data) : size;
    const std::string text(reinterpret_cast<const char *>(data), textLen);
    sdp_t sdp;
    if (sdp_parse(&sdp, text.c_str()) != 0) {
        sdp_clean(&sdp);
        return 0;
    }
    for (size_t i = 0; i < sdp.count; ++i)
        std::free(sdp_fmtp_param(sdp.medias[i].fmtp, "sprop-parameter-sets"));

    // A demuxer of our own: its output drops what it is sent, and it says nothing.
    es_out_t out{};
    out.pf_add = fakeAdd;
    out.pf_send = fakeSend;
    out.pf_del = fakeDel;
    out.pf_control = fakeControl;
    out.pf_destroy = fakeDestroy;
    auto *demux = static_cast<demux_t *>(std::calloc(1, sizeof(demux_t)));
    demux->obj.flags = OBJECT_FLAGS_QUIET;
    demux->obj.object_type = "demux";
    demux->out = &out;

    // A track points into itself: each is made where it stays, as the access does.
    std::vector<track_t> slots(sdp.count);
    size_t count = 0;
    for (size_t i = 0; i < sdp.count; ++i) {
        track_t *t = &slots[count];
        if (track_init(t, demux, &sdp.medias[i], "rtsp://127.0.0.1/clip") != VLC_SUCCESS) {
            track_clean(t);
            continue;
        }
        // The transport stream goes to libVLC's own demuxer, which is not ours to test.
        if (t->codec != TRACK_MP2T)
            track_start_es(t);
        ++count;
    }
    if (count > 0 && zero) {
        const uint8_t *p = zero + 1;
        const uint8_t *end = data + size;
        while (end - p >= 3) {
            const uint8_t which = p[0];
            const size_t len = size_t(p[1]) << 8 | p[2];
            p += 3;
            if (size_t(end - p) < len)
                break;
            track_t &t = slots[(which & 0x7f) % count];
            if (which & 0x80)
                track_rtcp(&t, p, len);
            else
                track_rtp(&t, p, len);
            p += len;
        }
    }
    for (size_t i = 0; i < count; ++i)
        track_clean(&slots[i]);
    std::free(demux);
    sdp_clean(&sdp);
    return 0;
}
