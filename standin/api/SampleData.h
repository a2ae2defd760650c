#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace standin {

// The platform's sample content: two provinces with two cities each, a few
// dozen cameras around those cities, featured events with their cameras and
// recorded videos, and the newest client version.
struct SampleCamera {
    QJsonObject object;   // as the platform sends it, without "rtspAddr"
    QString cityId;
    QString typeCode;
    QString name;
    QString key;          // varloId, or puidAndChannelno when it has no id
    QString actionId;     // the event it belongs to, if any
    // Cameras that fail on purpose: the play-address request is refused, or the
    // play address names a stream the RTSP server does not have (404).
    enum class PlayFault { None, Refused, Missing };
    PlayFault playFault = PlayFault::None;
    // A member's own camera: only its member sees it, in no city list.
    bool memberOnly = false;
};

struct SampleEvent {
    QJsonObject object;
    QString actionId;
    QString cityId;
    QString placement;    // "homepage", "recommend" or "normal"
    QList<QString> cameraKeys;
    int videoCount = 2;   // recorded videos of the event
};

struct SampleData {
    QJsonArray provinces;
    QJsonArray cities;              // every city, with its camera count
    QList<SampleCamera> cameras;
    QList<SampleEvent> events;
    // The recorded videos of an event; address() gives the play URL of "video-<id>".
    QJsonArray videosOf(const QString &actionId, const std::function<QString(const QString &)> &address) const;
    // The names ("video-<id>") of every recorded video, for an RTSP server to serve.
    QStringList videoKeys() const;
    QJsonObject version;

    // The member accounts: user name, password, area code, and their cameras.
    struct Member {
        QString userName;
        QString password;
        QString areaCode;
        QList<QString> cameraKeys;
    };
    QList<Member> members;

    const SampleCamera *camera(const QString &key) const;
    const SampleEvent *event(const QString &actionId) const;

    static const SampleData &instance();
};

// Adds the member accounts and the members' own cameras (SampleMembers.cpp).
void addSampleMembers(SampleData &data);

} // namespace standin
