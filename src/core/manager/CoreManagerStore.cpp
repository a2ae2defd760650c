// The local store as the screens see it: favourites, history and areas of
// "kelvora.db", and the favourite marks of a camera list.
#include "core/manager/CoreManager.h"

#include "core/manager/DBHelper.h"

QList<Varlo> CoreManager::queryHistoryVarlosByTypeCode(const Text &typeCode, const Text &cityCode)
{
    return DBHelper::queryHistoryVarlo(typeCode, cityCode);
}

QList<Varlo> CoreManager::queryFavVarloByTypeCode(const Text &typeCode, const Text &cityCode)
{
    return DBHelper::queryFaveVarlo(typeCode, cityCode);
}

bool CoreManager::addFavVarlo(Varlo &varlo)
{
    return DBHelper::addFavVarlo(varlo);
}

bool CoreManager::removeFavVarlo(Varlo &varlo)
{
    return DBHelper::removeFavVarlo(varlo);
}

bool CoreManager::addHistoryVarlo(Varlo &varlo)
{
    return DBHelper::addHistoryVarlo(varlo);
}

bool CoreManager::removeHistoryVarlo(Varlo &varlo)
{
    return DBHelper::removeHistoryVarlo(varlo);
}

std::optional<Area> CoreManager::queryAreaByName(const Text &areaName)
{
    return DBHelper::queryAreaByName(areaName);
}

std::optional<Area> CoreManager::queryAreaByAreaCode(const Text &areaCode)
{
    return DBHelper::queryAreaByAreaCode(areaCode);
}

int CoreManager::countAreas()
{
    return DBHelper::countAreas();
}

void CoreManager::varloSetFav(QList<Varlo> &varlos, const Text &typeCode, const Text &cityCode)
{
    const QList<Varlo> favourites = queryFavVarloByTypeCode(typeCode, cityCode);
    for (Varlo &varlo : varlos) {
        varlo.isFaved = false;
        // A camera without an id is never taken for a favourite.
        if (!varlo.varloId)
            continue;
        for (const Varlo &favourite : favourites) {
            if (favourite.varloId && *favourite.varloId == *varlo.varloId) {
                varlo.isFaved = true;
                break;
            }
        }
    }
}
