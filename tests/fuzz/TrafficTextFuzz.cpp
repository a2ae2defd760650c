// The traffic server's texts: a city's status and a road vector tile.
#include "map/traffic/TmcText.h"

#include <cstdint>

// The byte readers run on every input; the text parsers only run when decodeUtf8 accepts it, so
// invalid UTF-8 ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)tmctext::isUsableStatus(bytes);
    (void)tmctext::isUsableVectorTile(bytes);
    (void)tmctext::readStatus(bytes);
    (void)tmctext::tally(bytes);
    const std::optional<QString> text = tmctext::decodeUtf8(bytes);
    if (!text)
        return 0;
    (void)tmctext::parseStatus(*text);
    // isDrawableBox is only ever given a box that parseBox produced.
    if (const auto box = tmctext::parseBox(*text))
        (void)tmctext::isDrawableBox(*box);
    (void)tmctext::parseRoads(*text);
    (void)tmctext::parseTile(*text);
    return 0;
}
