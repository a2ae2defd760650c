#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct GeoPosition;

// One camera point of the platform. A text that is unset (no value) is not the
// same as an empty one: the play-address request asks by puidAndChannelno only
// when varloId is unset. Flags are texts; only "1" means yes.
struct Varlo {
    using Text = std::optional<QString>;

    Text varloId = QString();
    Text puidAndChannelno = QString();
    Text puName = QString();
    Text isOnline = QString();
    Text playbackflag = QString();
    Text ptzlag = QString();
    Text vauptzadd = QString();
    Text vauptzport = QString();
    Text vaurtspadd = QString();
    Text vaurtspport = QString();
    Text oldName = QString();
    Text provincesId = QString();
    Text cityId = QString();
    Text countyId = QString();
    Text provincesName = QString();
    Text cityName = QString();
    Text countyName = QString();
    Text lable = QString();
    Text latitude = QString();
    Text longitude = QString();
    Text showflag = QString();
    Text highflag = QString();
    Text panoramaflag = QString();
    Text accessFlag = QString();
    Text rtspAddr = QString();
    Text typeCode = QString();
    Text typeName = QString();
    bool isFaved = false;
    Text imgUrl = QString();
    Text thumUrl = QString();
    Text userId = QString();
    Text actionId = QString();
    Text netType = QStringLiteral("3");
    Text linkType = QStringLiteral("0");
    Text showPlayErrorFlag = QStringLiteral("0");

    // A new record: every text empty but netType "3", linkType "0",
    // showPlayErrorFlag "0"; not a favourite.
    static Varlo init() { return Varlo(); }

    // A new record from one camera object of a server reply.
    static Varlo dic2Object(const QJsonObject &dic);

    // Metres from the last stored position to the camera; 9999999.0 when there
    // is no stored position or the camera has no coordinates.
    double getDistance() const;
    // "850米", "25公里", or "" when the camera or the user has no position.
    QString getDistanceName() const;
    // The second line of a camera row: distance, quality word, label.
    QString getLableString() const;
    // The same from a position read once for a whole list (reading the stored
    // one for each of thousands of cameras would keep the user waiting).
    QString getDistanceName(const std::optional<GeoPosition> &from) const;
    QString getLableString(const std::optional<GeoPosition> &from) const;
    // The name with a quality suffix, "(高清)" and the like.
    QString getFullName() const;
    QString description() const;
    QString debugDescription() const { return description(); }

    // Sorts nearest first; cameras at equal distance keep their order.
    static void sortByJW(QList<Varlo> &list);
    // -1 when this camera is not farther than the other, 1 when it is.
    int compareVarloByJW(const Varlo &other) const;

    bool operator==(const Varlo &other) const = default;
};

// A camera holds texts only (QString is relocatable, and so is an optional of
// one): lists move cameras as plain bytes, which a sort of thousands needs.
Q_DECLARE_TYPEINFO(Varlo, Q_RELOCATABLE_TYPE);

// The distance text of d metres ("%d米" below 1000, else "%d公里").
QString distanceText(double metres);
