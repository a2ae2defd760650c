/*
 * Builds camera records from reply objects and derives what lists show of them: a distance from
 * the last stored position, a distance label, quality text and a display name. Every distance goes
 * through a DistanceFrom origin and falls back to kUnknownDistance when the position or a
 * coordinate is unset. sortByJW reads the stored position once, radix-sorts the distances' bits,
 * then moves the records into order in place.
 */
#include "core/entity/Varlo.h"

#include "core/manager/LastLocation.h"
#include "core/utils/ReplyValue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The distance given whenever one cannot be computed; sortByJW orders it like any other number.
constexpr double kUnknownDistance = 9999999.0;

using Text = std::optional<QString>;

Text read(const QJsonObject &dic, QLatin1StringView key)
{
    return textOrNumber(dic.value(key));
}

QString readOr(const QJsonObject &dic, QLatin1StringView key, const QString &fallback)
{
    return textOrNumber(dic.value(key)).value_or(fallback);
}

// Only the exact text "1" counts as yes; "true" or " 1" do not.
bool isYes(const Text &flag)
{
    return flag && *flag == QLatin1String("1");
}

// Only an unset coordinate counts as missing here; an empty one, which dic2Object stores when the
// key is absent, is still parsed and measured, while getDistanceName screens empty and "0" itself.
double distanceFrom(const DistanceFrom *origin, const Varlo &varlo)
{
    if (!origin || !varlo.latitude || !varlo.longitude)
        return kUnknownDistance;
    return origin->to({leadingDouble(*varlo.latitude), leadingDouble(*varlo.longitude)});
}

// Builds an origin for one camera; sortByJW instead builds one origin and calls the pointer form
// for every camera.
double distanceFrom(const std::optional<GeoPosition> &from, const Varlo &varlo)
{
    if (!from)
        return kUnknownDistance;
    const DistanceFrom origin(*from);
    return distanceFrom(&origin, varlo);
}

} // namespace

Varlo Varlo::dic2Object(const QJsonObject &dic)
{
    using L = QLatin1StringView;
    Varlo v;
    v.varloId = read(dic, L("varloId"));
    v.puidAndChannelno = read(dic, L("puidAndChannelno"));
    v.puName = read(dic, L("puName"));
    v.isOnline = read(dic, L("isOnline"));
    // Playback and PTZ flags default to "1" and the other readOr fields to empty text, while ids,
    // name, online state and the show, high, panorama and access flags stay unset when absent.
    v.playbackflag = readOr(dic, L("playbackflag"), QStringLiteral("1"));
    v.ptzlag = readOr(dic, L("ptzlag"), QStringLiteral("1"));
    v.vauptzadd = readOr(dic, L("vauptzadd"), QString());
    v.vauptzport = readOr(dic, L("vauptzport"), QString());
    v.vaurtspadd = readOr(dic, L("vaurtspadd"), QString());
    v.vaurtspport = readOr(dic, L("vaurtspport"), QString());
    v.oldName = readOr(dic, L("oldName"), QString());
    v.provincesId = readOr(dic, L("provincesId"), QString());
    v.cityId = readOr(dic, L("cityId"), QString());
    v.provincesName = readOr(dic, L("provincesName"), QString());
    v.cityName = readOr(dic, L("cityName"), QString());
    v.latitude = readOr(dic, L("latitude"), QString());
    v.longitude = readOr(dic, L("longitude"), QString());
    v.showflag = read(dic, L("showflag"));
    v.highflag = read(dic, L("highflag"));
    v.panoramaflag = read(dic, L("panoramaflag"));
    v.accessFlag = read(dic, L("accessFlag"));
    v.rtspAddr = readOr(dic, L("rtspAddr"), QString());
    v.actionId = readOr(dic, L("actionId"), QString());
    // netType and linkType are assigned only when the reply yields one, so an absent key leaves
    // whatever the record already held.
    if (auto netType = read(dic, L("netType")))
        v.netType = std::move(netType);
    if (auto linkType = read(dic, L("linkType")))
        v.linkType = std::move(linkType);
    // This flag is read with objectToStringForKey instead of textOrNumber, and falls back to "0".
    v.showPlayErrorFlag = objectToStringForKey(dic, L("showPlayErrorFlag")).value_or(QStringLiteral("0"));

    // Type, images and user come from the nested "varloType" object; when it is missing or not an
    // object these fields keep their defaults.
    const QJsonValue type = dic.value(L("varloType"));
    if (type.isObject()) {
        const QJsonObject t = type.toObject();
        v.typeCode = readOr(t, L("typeCode"), QString());
        v.typeName = readOr(t, L("typeName"), QString());
        v.imgUrl = readOr(t, L("imgUrl"), QString());
        v.thumUrl = readOr(t, L("thumUrl"), QString());
        v.userId = readOr(t, L("userId"), QString());
    }
    return v;
}

// Reads the stored position on every call, so a comparison through it reads the position twice.
double Varlo::getDistance() const
{
    return distanceFrom(LastLocation::queryLastLocation(), *this);
}

// Metres below 1000 are truncated, and from 1000 on the kilometres are truncated too: 999.9 gives
// 999米 and 1999 gives 1公里.
QString distanceText(double metres)
{
    if (metres < 1000)
        return QStringLiteral("%1米").arg(static_cast<qint64>(metres));
    return QStringLiteral("%1公里").arg(static_cast<qint64>(metres) / 1000);
}

QString Varlo::getDistanceName() const
{
    return getDistanceName(LastLocation::queryLastLocation());
}

QString Varlo::getDistanceName(const std::optional<GeoPosition> &from) const
{
    // A coordinate that is unset, empty or exactly "0", or no stored position, gives an empty
    // distance name.
    auto usable = [](const Text &t) { return t && !t->isEmpty() && *t != QLatin1String("0"); };
    if (!usable(latitude) || !usable(longitude) || !from)
        return QString();
    return distanceText(distanceFrom(from, *this));
}

QString Varlo::getLableString() const
{
    return getLableString(LastLocation::queryLastLocation());
}

QString Varlo::getLableString(const std::optional<GeoPosition> &from) const
{
    QString quality;
    if (isYes(highflag) && isYes(panoramaflag))
        quality = QStringLiteral("高清,全景");
    else if (isYes(highflag))
        quality = QStringLiteral("高清");
    else if (isYes(panoramaflag))
        quality = QStringLiteral("全景");
    else
        quality = QStringLiteral("标清");
    // The parts are joined with two spaces either side of the quality, so an empty distance name
    // still leaves the two leading spaces.
    return getDistanceName(from) + QStringLiteral("  ") + quality + QStringLiteral("  ") + lable.value_or(QString());
}

QString Varlo::getFullName() const
{
    QString suffix;
    // Unlike the label, a standard-quality camera gets no suffix at all.
    if (isYes(highflag) && isYes(panoramaflag))
        suffix = QStringLiteral("(高清、全景)");
    else if (isYes(highflag))
        suffix = QStringLiteral("(高清)");
    else if (isYes(panoramaflag))
        suffix = QStringLiteral("(全景)");
    return puName.value_or(QString()) + suffix;
}

QString Varlo::description() const
{
    // Unset fields print as "(null)"; gid is the varloId.
    auto t = [](const Text &v) { return v ? *v : QStringLiteral("(null)"); };
    return QStringLiteral("gid=%1,puName=%2,rtspAddr=%3,imgUrl=%4,userId=%5,nettype=%6,latitude=%7,longitude=%8")
        .arg(t(varloId), t(puName), t(rtspAddr), t(imgUrl), t(userId), t(netType), t(latitude), t(longitude));
}

int Varlo::compareVarloByJW(const Varlo &other) const
{
    // Never returns 0: equal distances give -1 both ways, so each camera compares as less than the
    // other.
    return getDistance() > other.getDistance() ? 1 : -1;
}

void Varlo::sortByJW(QList<Varlo> &list)
{
    // One read of the stored position and one distance per camera; equal
    // distances keep their order.
    std::optional<DistanceFrom> origin;
    // With no stored position the origin stays empty and every camera gets kUnknownDistance.
    if (const auto from = LastLocation::queryLastLocation())
        origin.emplace(*from);
    const size_t n = size_t(list.size());
    // A distance is never negative, so its bits order as the number does: a
    // stable radix sort on them keeps equal distances in their order.
    std::vector<std::pair<quint64, qsizetype>> keyed(n), spare(n);
    // Each key pairs the distance's bits with the camera's index, which later tells where each
    // record came from.
    for (size_t i = 0; i < n; ++i)
        keyed[i] = {std::bit_cast<quint64>(distanceFrom(origin ? &*origin : nullptr, list.at(qsizetype(i)))),
                    qsizetype(i)};
    // Eight counting-sort passes, lowest byte first; each pass is stable, so after the top byte
    // the keys are in full order.
    for (int shift = 0; shift < 64; shift += 8) {
        // Byte b is counted in start[b + 1], so the prefix sums below leave start[b] at byte b's
        // first output slot; with an empty list every count equals n, which is 0, and every pass
        // is skipped.
        std::array<size_t, 257> start{};
        for (const auto &k : keyed)
            ++start[((k.first >> shift) & 0xff) + 1];
        // A byte every distance shares orders nothing.
        if (std::find(start.begin() + 1, start.end(), n) != start.end())
            continue;
        // Counts become starting slots: counts 2, 0, 3 for bytes 0, 1, 2 give slots starting at 0,
        // 2 and 2.
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        // Keys are scanned in their current order and each byte's slots are filled upward, which
        // keeps equal bytes in order and makes the pass stable.
        for (const auto &k : keyed)
            spare[start[(k.first >> shift) & 0xff]++] = k;
        // The swap makes this pass's output the next pass's input without a copy.
        keyed.swap(spare);
    }
    // Put each camera in its place by walking the permutation's cycles, so
    // every record moves once and no second list is built. A camera is
    // relocatable: it moves as its bytes, not field by field.
    static_assert(QTypeInfo<Varlo>::isRelocatable);
    // source[i] is the old index of the camera that belongs at i.
    std::vector<qsizetype> source(n);
    for (size_t i = 0; i < n; ++i)
        source[i] = keyed[i].second;
    auto *bytes = reinterpret_cast<std::byte *>(list.data());
    auto slot = [bytes](qsizetype i) { return bytes + i * qsizetype(sizeof(Varlo)); };
    alignas(Varlo) std::byte held[sizeof(Varlo)];
    // Each cycle is walked once: with source 2, 0, 1, slot 0 is held, slot 0 takes slot 2, slot 2
    // takes slot 1, and slot 1 gets the held camera.
    for (qsizetype start = 0; start < qsizetype(source.size()); ++start) {
        // A slot that is already in place, from the start or filled by an earlier cycle, is
        // skipped.
        if (source[start] == start)
            continue;
        // The start's bytes are set aside while its slot is overwritten; no constructor or
        // destructor runs, so each record's bytes end in exactly one slot.
        std::memcpy(held, slot(start), sizeof(Varlo));
        qsizetype at = start;
        while (source[at] != start) {
            const qsizetype next = source[at];
            std::memcpy(slot(at), slot(next), sizeof(Varlo));
            // Marking each filled slot as in place keeps later starts inside this cycle from
            // walking it again.
            source[at] = at;
            at = next;
        }
        std::memcpy(slot(at), held, sizeof(Varlo));
        source[at] = at;
    }
}
