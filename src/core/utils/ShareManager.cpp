/*
 * Holds the process-wide area, area code and network type in one instance, each guarded by one
 * mutex, so main-thread writes and worker-thread reads never overlap.
 */
#include "core/utils/ShareManager.h"

#include "core/utils/UITools.h"

ShareManager &ShareManager::getInstance()
{
    // A function-local static is built once on the first call, and C++ makes that first build
    // thread-safe.
    static ShareManager instance;
    return instance;
}

std::optional<Area> ShareManager::area() const
{
    QMutexLocker locker(&lock_);
    return area_;
}

void ShareManager::setArea(const std::optional<Area> &area)
{
    QMutexLocker locker(&lock_);
    area_ = area;
}

std::optional<QString> ShareManager::areaCode() const
{
    QMutexLocker locker(&lock_);
    return areaCode_;
}

void ShareManager::setAreaCode(const std::optional<QString> &areaCode)
{
    QMutexLocker locker(&lock_);
    areaCode_ = areaCode;
}

QString ShareManager::netType() const
{
    if (UITools::isWifi() || !UITools::isWap3G())
        return QStringLiteral("0");
    return QStringLiteral("1");
}

void ShareManager::setNetType(const QString &netType)
{
    QMutexLocker locker(&lock_);
    netType_ = netType;
}
