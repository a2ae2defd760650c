// The local store as the screens see it: favourites, history and areas of
// "kelvora.db", and the favourite marks of a camera list.
#include "core/manager/CoreManager.h"

#include "core/manager/DBHelper.h"

// Each call below hands straight to DBHelper, where a file or table that cannot be read yields an
// empty list, nothing or 0.
QList<Varlo> CoreManager::queryHistoryVarlosByTypeCode(const Text &typeCode, const Text &cityCode)
{
    return DBHelper::queryHistoryVarlo(typeCode, cityCode);
}

QList<Varlo> CoreManager::queryFavVarloByTypeCode(const Text &typeCode, const Text &cityCode)
{
    return DBHelper::queryFaveVarlo(typeCode, cityCode);
}

// DBHelper sets isFaved only after a write that succeeded, and fills an unset play address or
// coordinate of this record with an empty text before trying.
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

QSet<QString> CoreManager::favVarloIds(const Text &typeCode, const Text &cityCode)
{
    return DBHelper::queryFaveVarloIds(typeCode, cityCode);
}

void CoreManager::markFavourites(QList<Varlo> &varlos, const QSet<QString> &favouriteIds)
{
    // One pass both sets and clears: a camera whose id is absent from the set, or that has no id,
    // ends unmarked whatever it held before.
    for (Varlo &varlo : varlos)
        varlo.isFaved = varlo.varloId && favouriteIds.contains(*varlo.varloId);
}

void CoreManager::varloSetFav(QList<Varlo> &varlos, const Text &typeCode, const Text &cityCode)
{
    // The ids are read from the store once and then matched in memory, rather than asking the
    // store for each camera.
    markFavourites(varlos, favVarloIds(typeCode, cityCode));
}
