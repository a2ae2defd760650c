#include "common/HttpFields.h"

#include <QJsonDocument>
#include <httplib.h>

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
        const int eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

void sendJson(httplib::Response &res, int status, const QJsonObject &object)
{
    res.status = status;
    res.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
}

} // namespace standin
