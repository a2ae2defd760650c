#include "core/entity/VideoInfo.h"

#include "core/utils/ReplyValue.h"

VideoInfo VideoInfo::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    VideoInfo v;
    v.videoId = textOrNumber(dic.value(L("videoId")));
    v.videoName = textOrNumber(dic.value(L("videoName")));
    v.rtsp = textOrNumber(dic.value(L("rtsp")));
    v.mediaType = textOrNumber(dic.value(L("mediaType")));
    v.videoSize = textOrNumber(dic.value(L("videoSize")));
    v.lable = textOrNumber(dic.value(L("lable")));
    v.intro = textOrNumber(dic.value(L("intro")));
    v.imgUrl = textOrNumber(dic.value(L("imgUrl")));
    v.thumUrl = textOrNumber(dic.value(L("thumUrl")));
    v.addTime = textOrNumber(dic.value(L("addTime")));
    v.updateTime = textOrNumber(dic.value(L("updateTime")));
    v.provinceId = textOrNumber(dic.value(L("provinceId")));
    v.cityId = textOrNumber(dic.value(L("cityId")));
    v.countryId = textOrNumber(dic.value(L("countryId")));
    return v;
}

QString VideoInfo::description() const
{
    return thumUrl.value_or(QString()) + imgUrl.value_or(QString());
}
