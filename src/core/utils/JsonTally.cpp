#include "core/utils/JsonTally.h"

JsonTally tallyJson(const QByteArray &text)
{
    // Outside strings, every entry but the first of a container follows a
    // comma, every value of a key follows a colon, and every container opens
    // with a bracket; the first entries are counted with their container.
    JsonTally tally;
    bool inString = false;
    const char *p = text.constData();
    const char *const end = p + text.size();
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[':
            ++tally.containers;
            tally.entries += 2;
            break;
        case ',':
        case ':': ++tally.entries; break;
        default: break;
        }
    }
    return tally;
}
