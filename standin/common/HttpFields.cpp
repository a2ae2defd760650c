/*
 * Helpers for HTTP handlers: they decode URL-encoded fields, convert UTF-8 replies to GBK with
 * iconv, and send JSON replies through cpp-httplib.
 */
#include "common/HttpFields.h"

#include <QJsonDocument>
#include <httplib.h>
#include <iconv.h>

namespace standin {

QList<QPair<QString, QString>> decodeFields(const QByteArray &text, bool plusIsSpace)
{
    const auto decode = [plusIsSpace](QByteArray part) {
        if (plusIsSpace)
            part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' splits, so "k=a=b" gives ("k", "a=b"); a piece with no '=', such as
        // "b", gives ("b", "").
        const int eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

QByteArray toGbk(const QByteArray &utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    // Twice the input plus 16 bytes is enough: GBK uses at most two bytes for a character that
    // takes at least one in UTF-8.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = utf8.size();
    char *dst = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

void sendJson(httplib::Response &res, int status, const QJsonObject &object)
{
    res.status = status;
    res.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

} // namespace standin
