// The platform's replies: a body in the character set its Content-Type names
// (chosen by the first byte), read as JSON, and every record read from every
// object in it.
#include "core/entity/ActionContent.h"
#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/ActionVarlo.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/entity/Version.h"
#include "core/entity/VideoInfo.h"
#include "core/utils/ReplyValue.h"
#include "platform/net/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>

namespace {

// Hands one JSON object to every record reader, whatever keys it holds, so each dic2Object meets
// missing fields and fields of the wrong type; results are thrown away, and only a crash or a
// sanitizer report counts.
void readRecords(const QJsonObject &object)
{
    (void)ActionContent::dic2Object(object);
    (void)ActionInfo::dic2Object(object);
    (void)ActionPageInfo::dic2Object(object);
    (void)ActionVarlo::dic2Object(object);
    (void)Area::dic2Object(object);
    (void)Version::dic2Object(object);
    (void)VideoInfo::dic2Object(object);
    // The Varlo is kept because getFullName and description read fields the parse filled in.
    const Varlo camera = Varlo::dic2Object(object);
    (void)camera.getFullName();
    (void)camera.description();
    // Every key is also read through the generic string helper, and any value textOrNumber turns
    // into text goes on to leadingDouble, so both "12abc" and 3.5 reach the number reader.
    for (auto it = object.begin(); it != object.end(); ++it) {
        (void)objectToStringForKey(object, it.key());
        if (const auto text = textOrNumber(it.value()))
            (void)leadingDouble(*text);
    }
}

void walk(const QJsonValue &value, int depth)
{
    // The root is depth 0, so objects nested down to depth 8 (nine levels) are read and anything
    // deeper is skipped, which keeps the recursion bounded on deeply nested input.
    if (depth > 8)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        readRecords(object);
        for (const QJsonValue &child : object)
            walk(child, depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue &child : value.toArray())
            walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no first byte to choose the Content-Type with.
    if (size == 0)
        return 0;
    static const char *const kTypes[] = {"application/json", "application/json; charset=utf-8",
                                         "application/json; charset=GBK", "text/plain; charset=\"gb2312\"",
                                         "application/json; charset=no-such-set"};
    platform::HttpResponse response;
    response.statusCode = 200;
    // Five entries, so a first byte of 7 gives 7 % 5 = 2, the GBK type; the last entry names a
    // character set that does not exist, and the rest of the input is the body.
    response.contentType = QString::fromLatin1(kTypes[data[0] % (sizeof kTypes / sizeof *kTypes)]);
    response.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    (void)response.text();
    // text() decodes in the declared set, but the JSON is parsed from utf8Body().
    const QJsonDocument document = QJsonDocument::fromJson(response.utf8Body());
    if (document.isObject())
        walk(document.object(), 0);
    else if (document.isArray())
        walk(document.array(), 0);
    return 0;
}
