#pragma once

#include "common/LocalHttpServer.h"

#include <QList>
#include <QMap>
#include <mutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <condition_variable>
#include <memory>

namespace standin {

// The feedback server for the demo and the tests, on 127.0.0.1 on its own
// thread. It keeps every submission and answers polls from a script:
//   POST /feedback/submit                  form fields req_serial, opinion_title,
//                                          opinion_content, opinion_type,
//                                          submit_time, client_type, req_type
//                                          -> {"resp_code":"0"}
//   GET  /feedback/answers?req_serial=<s>  -> {"resp_code":"0","status":..,"datas":[..]}
// A refused connection is a stopped server.
class FeedbackServer {
public:
    // One received form, as it came.
    struct Submission {
        QString contentType;
        QByteArray body;
        QList<QPair<QString, QString>> fields; // decoded, in the order sent
        QString value(const QString &name) const;
    };

    // One element of a poll's "datas".
    struct Answer {
        QString seqId;
        QString prodManager;
        QString opinionTitle;
        QString opinionContent;
        QString submitTime;
    };

    // How a request is to be answered when it should not succeed.
    enum class Fault {
        None,
        HttpError,     // status 500 with a plain text
        Refused,       // status 200, {"resp_code":"1"}
        NumericCode,   // status 200, {"resp_code":0}: a number, not the text
        NoCode,        // status 200, a JSON object without "resp_code"
        Html,          // status 200, an HTML page
    };

    FeedbackServer();
    ~FeedbackServer();
    FeedbackServer(const FeedbackServer &) = delete;
    FeedbackServer &operator=(const FeedbackServer &) = delete;

    // Starts serving; port 0 takes a free one. Returns the port, 0 on failure.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }

    // The two entries of the server URL table that point here:
    // "RECOMMEND_URL" and "RECOMMEND_REPEAT_URL" (with its "%@").
    QString submitUrl() const;
    QString pollUrlFormat() const;
    // The same two, keyed as in the table, to merge into it.
    QVariantMap urlTable() const;

    QList<Submission> submissions() const;
    // Serials asked about, in the order of the polls.
    QStringList polledSerials() const;

    // The answers a serial's polls get, with the item status sent along.
    void setAnswers(const QString &serial, const QString &status, const QList<Answer> &answers);
    // Every submitted item is answered by the operator from its fromPoll-th
    // poll on; the demo answers on the second, so a list shows both items
    // still waiting and answered ones. Scripted answers still come first.
    void setAutoAnswer(bool on, int fromPoll = 1);

    // Every JSON reply in GBK, named in its Content-Type (else UTF-8).
    void setGbkReplies(bool on);

    void setSubmitFault(Fault fault);
    // While on, submissions wait unanswered (a slow server); off lets them go.
    void holdSubmits(bool on);
    // The fault for polls of one serial, or of all when the serial is empty.
    void setPollFault(Fault fault, const QString &serial = QString());

private:
    struct Script {
        QString status;
        QList<Answer> answers;
    };

    LocalHttpServer http_;
    int port_ = 0;

    mutable std::mutex mutex_;
    QList<Submission> submissions_;
    QStringList polled_;
    QMap<QString, Script> scripts_;
    bool autoAnswer_ = false;
    int autoAnswerFromPoll_ = 1;
    QMap<QString, int> pollCounts_;
    bool gbkReplies_ = false;
    Fault submitFault_ = Fault::None;
    bool holdSubmits_ = false;
    std::condition_variable submitsReleased_;
    Fault pollFaultAll_ = Fault::None;
    QMap<QString, Fault> pollFaults_;
};

} // namespace standin
