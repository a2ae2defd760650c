// Property lists: the server URL table and the interface files' settings.
#include "platform/foundation/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)platform::PropertyList::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
