/*
 * Builds a VideoInfo from one object of a server reply by walking a table of reply keys and the
 * members they fill. It also joins the two image addresses into one descriptive text.
 */
#include "core/entity/VideoInfo.h"

#include "core/utils/FieldTable.h"

namespace {
// dic2Object fills only what this table names, so a new member stays unset until its key and
// member pair is added here.
const TextField<VideoInfo> kFields[] = {
    {"videoId", &VideoInfo::videoId},
    {"videoName", &VideoInfo::videoName},
    {"rtsp", &VideoInfo::rtsp},
    {"mediaType", &VideoInfo::mediaType},
    {"videoSize", &VideoInfo::videoSize},
    {"lable", &VideoInfo::lable},
    {"intro", &VideoInfo::intro},
    {"imgUrl", &VideoInfo::imgUrl},
    {"thumUrl", &VideoInfo::thumUrl},
    {"addTime", &VideoInfo::addTime},
    {"updateTime", &VideoInfo::updateTime},
    {"provinceId", &VideoInfo::provinceId},
    {"cityId", &VideoInfo::cityId},
    {"countryId", &VideoInfo::countryId},
};
} // namespace

VideoInfo VideoInfo::dic2Object(const QJsonObject &dic)
{
    VideoInfo v;
    readReplyFields(v, kFields, dic);
    return v;
}

QString VideoInfo::description() const
{
    // Unset addresses count as empty, so a video with neither gives ""; the thumbnail address
    // comes first.
    return thumUrl.value_or(QString()) + imgUrl.value_or(QString());
}
