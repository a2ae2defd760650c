// The session descriptions of the cameras' servers, as the RTSP access reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" {
#include "rtsp/sdp.h"
}

namespace {

// Takes ownership of a string returned by the SDP functions and frees it. A null result becomes
// "(null)", so missing values compare as plain text.
std::string take(char *text)
{
    std::string out = text ? text : "(null)";
    std::free(text);
    return out;
}

// The constructor parses into a zeroed sdp, and the destructor always cleans it, whether or not
// sdp_parse succeeded.
struct Parsed {
    sdp_t sdp{};
    explicit Parsed(const char *text) { result = sdp_parse(&sdp, text); }
    ~Parsed() { sdp_clean(&sdp); }
    int result;
};

} // namespace

TEST(SdpTest, ReadsEachStreamsCodecClockAndControl)
{
    // The description has three m= lines and lists its rtpmaps out of order. The last stream's
    // lines end in a bare newline instead of CRLF, and the session-level control is *.
    Parsed p("v=0\r\n"
             "o=- 1 1 IN IP4 127.0.0.1\r\n"
             "s=camera\r\n"
             "a=control:*\r\n"
             "m=video 0 RTP/AVP 96 97\r\n"
             "a=rtpmap:97 JPEG/90000\r\n"
             "a=rtpmap:96 H264/90000\r\n"
             "a=fmtp:96 packetization-mode=1; sprop-parameter-sets=Z0LAHtkA,aMuMsg==\r\n"
             "a=control:trackID=0\r\n"
             "m=audio 0 RTP/AVP 0\r\n"
             "a=control:rtsp://10.0.0.1/live/trackID=1\r\n"
             "m=audio 0 RTP/AVP 98\n"
             "a=rtpmap:98 mpeg4-generic/16000/2\n"
             "a=fmtp:98 streamtype=5;mode=AAC-hbr;config=1410;sizelength=13\n");
    ASSERT_EQ(p.result, 0);
    EXPECT_STREQ(p.sdp.control, "*");
    ASSERT_EQ(p.sdp.count, 3u);

    const sdp_media_t &video = p.sdp.medias[0];
    EXPECT_STREQ(video.media, "video");
    EXPECT_EQ(video.payload_type, 96);  // the first format of the line, not the last rtpmap
    EXPECT_STREQ(video.encoding, "H264");
    EXPECT_EQ(video.clock_rate, 90000u);
    EXPECT_EQ(take(sdp_fmtp_param(video.fmtp, "sprop-parameter-sets")), "Z0LAHtkA,aMuMsg==");
    EXPECT_EQ(take(sdp_fmtp_param(video.fmtp, "packetization-mode")), "1");

    // A static payload type needs no rtpmap.
    const sdp_media_t &pcmu = p.sdp.medias[1];
    EXPECT_STREQ(pcmu.encoding, "PCMU");
    EXPECT_EQ(pcmu.clock_rate, 8000u);

    const sdp_media_t &aac = p.sdp.medias[2];
    EXPECT_STREQ(aac.encoding, "mpeg4-generic");
    EXPECT_EQ(aac.clock_rate, 16000u);
    EXPECT_EQ(aac.channels, 2u);
    EXPECT_EQ(take(sdp_fmtp_param(aac.fmtp, "config")), "1410");
    // Parameter names match regardless of case, and a name that is absent from fmtp yields null.
    EXPECT_EQ(take(sdp_fmtp_param(aac.fmtp, "MODE")), "AAC-hbr");
    EXPECT_EQ(take(sdp_fmtp_param(aac.fmtp, "indexlength")), "(null)");
}

TEST(SdpTest, ADescriptionWithoutStreamsIsRefused)
{
    // A description with no m= line fails, and so does text that is not a description at all.
    Parsed empty("v=0\r\ns=nothing\r\n");
    EXPECT_NE(empty.result, 0);
    Parsed garbage("\x01\x02 not a description");
    EXPECT_NE(garbage.result, 0);
}

TEST(SdpTest, ControlUrlsResolveAgainstTheBase)
{
    const struct {
        const char *base, *control, *expected;
    } cases[] = {
        {"rtsp://h/clip/", "stream=0", "rtsp://h/clip/stream=0"},
        {"rtsp://h/clip", "stream=0", "rtsp://h/clip/stream=0"},
        {"rtsp://h/clip/", "rtsp://other/x", "rtsp://other/x"},
        {"rtsp://h/clip/", "*", "rtsp://h/clip/"},
        {"rtsp://h/clip", nullptr, "rtsp://h/clip"},
    };
    // A relative control is joined to the base with one slash, whether or not the base already
    // ends in one. An absolute URL replaces the base, and * or no control gives the base
    // unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(take(sdp_control_url(c.base, c.control)), c.expected) << c.base << " + " << (c.control ? c.control : "");
}

// An attribute that stops after its payload type leaves the stream without
// that value; the lines after it are not read into it.
TEST(SdpTest, AnAttributeWithOnlyAPayloadTypeTakesNothingFromTheNextLine)
{
    Parsed p("v=0\r\n"
             "m=video 0 RTP/AVP 96\r\n"
             "a=rtpmap:96\r\n"
             "a=x-note:H265/90000\r\n"
             "a=fmtp:96\r\n"
             "a=control:trackID=0\r\n"
             "m=audio 0 RTP/AVP 97\n"
             "a=rtpmap:97 \n"
             "a=fmtp:97 \n"
             "a=x-note:config=1410\n");
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.sdp.count, 2u);
    const sdp_media_t &video = p.sdp.medias[0];
    // An rtpmap without an encoding leaves encoding null, while the clock rate still reads 90000.
    // The x-note line after it is not taken as its value.
    EXPECT_EQ(video.encoding, nullptr);
    EXPECT_EQ(video.clock_rate, 90000u);
    EXPECT_EQ(take(sdp_fmtp_param(video.fmtp, "a")), "(null)");
    // The fmtp with only a payload type leaves fmtp null or empty, so no parameter such as a is
    // found in it.
    EXPECT_TRUE(video.fmtp == nullptr || std::string(video.fmtp).empty()) << video.fmtp;
    EXPECT_STREQ(video.control, "trackID=0");
    const sdp_media_t &audio = p.sdp.medias[1];
    EXPECT_EQ(audio.encoding, nullptr);
    // The audio stream's empty rtpmap and fmtp likewise take nothing from the x-note line that
    // follows them.
    EXPECT_EQ(take(sdp_fmtp_param(audio.fmtp, "config")), "(null)");
    // A format that only starts with the stream's number is another format.
    Parsed other("m=video 0 RTP/AVP 96\r\na=rtpmap:960 JPEG/90000\r\n");
    EXPECT_EQ(other.sdp.medias[0].encoding, nullptr);
}
