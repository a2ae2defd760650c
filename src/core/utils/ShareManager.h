#pragma once

#include "core/entity/Area.h"

#include <QMutex>
#include <QString>
#include <optional>

// The state the whole process shares: the chosen city and the client's network
// type. Screens record the area on the main thread; the player reads the area
// code on its worker thread, so every access takes the object's lock.
class ShareManager {
public:
    static ShareManager &getInstance();

    std::optional<Area> area() const;
    void setArea(const std::optional<Area> &area);
    std::optional<QString> areaCode() const;
    void setAreaCode(const std::optional<QString> &areaCode);

    // "0" on Wi-Fi or off the carrier's WAP network, "1" otherwise; always
    // computed anew.
    QString netType() const;
    void setNetType(const QString &netType);

private:
    ShareManager() = default;
    mutable QMutex lock_;
    std::optional<Area> area_;
    std::optional<QString> areaCode_;
    QString netType_;
};
