#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// A recorded video of an event; rtsp is played as it is.
struct VideoInfo {
    using Text = std::optional<QString>;

    Text videoId;
    Text videoName;
    Text rtsp;
    Text mediaType;
    Text videoSize;
    Text lable;
    Text intro;
    Text imgUrl;
    Text thumUrl;
    Text addTime;
    Text updateTime;
    Text provinceId;
    Text cityId;
    Text countryId;

    static VideoInfo dic2Object(const QJsonObject &dic);
    QString description() const;
    bool operator==(const VideoInfo &) const = default;
};
