#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace httplib {
struct Response;
}

namespace standin {

// The fields of a URL-encoded text ("a=1&b=2"), in the order sent, each
// percent-decoded as UTF-8; empty pieces are skipped. In a form body "+"
// stands for a space; in a URL's query it is kept as it is.
QList<QPair<QString, QString>> decodeFields(const QByteArray &text, bool plusIsSpace);

// The UTF-8 text in GBK, as servers of the region answer; unchanged when the
// system cannot convert.
QByteArray toGbk(const QByteArray &utf8);

// Answers with the object as compact UTF-8 JSON.
void sendJson(httplib::Response &res, int status, const QJsonObject &object);

} // namespace standin
