#include "platform/mapkit/MapManager.h"

namespace platform {

bool MapManager::start()
{
    // Our map view draws its own base map, so there is nothing to register or
    // download here; the call marks the kit ready for map views.
    started_ = true;
    return true;
}

} // namespace platform
