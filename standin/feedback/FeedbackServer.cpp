/*
 * Runs an HTTP feedback endpoint on its own thread: each submitted form is decoded, stored and
 * acknowledged, and each poll for a serial is answered from a script set for that serial or,
 * failing that, by an automatic operator reply once enough polls have come in. The request
 * handlers and the test-facing setters share every piece of state behind one mutex. A configured
 * fault replaces the normal reply and is checked before any other handling. A submit can also
 * block until holdSubmits(false) releases it, which stop() always does before it stops the server.
 */
#include "feedback/FeedbackServer.h"

#include "common/HttpFields.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>
#include <httplib.h>

namespace standin {

namespace {

// Compact JSON in UTF-8, or in GBK saying so.
void sendJson(httplib::Response &res, const QJsonObject &object, bool gbk)
{
    // The qualified call reaches the shared helper that takes a status; an unqualified call here
    // would find this local overload first. The UTF-8 body is built either way, and in GBK mode
    // that body is re-encoded and its content type replaced.
    standin::sendJson(res, 200, object);
    if (gbk)
        res.set_content(toGbk(QByteArray::fromStdString(res.body)).toStdString(), "application/json; charset=GBK");
}

// Answers the request with the fault; false when there is none.
bool sendFault(httplib::Response &res, FeedbackServer::Fault fault, bool gbk)
{
    // False only for None, so the caller goes on with its normal reply.
    switch (fault) {
    case FeedbackServer::Fault::None:
        return false;
    case FeedbackServer::Fault::HttpError:
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
        return true;
    case FeedbackServer::Fault::Refused:
        sendJson(res, {{QStringLiteral("resp_code"), QStringLiteral("1")},
                       {QStringLiteral("resp_msg"), QStringLiteral("请求被拒绝")}}, gbk);
        return true;
    case FeedbackServer::Fault::NumericCode:
        sendJson(res, {{QStringLiteral("resp_code"), 0}}, gbk);
        return true;
    case FeedbackServer::Fault::NoCode:
        sendJson(res, {{QStringLiteral("resp_msg"), QStringLiteral("ok")}}, gbk);
        return true;
    case FeedbackServer::Fault::Html:
        res.status = 200;
        res.set_content("<html><head><title>Maintenance</title></head><body>系统维护中</body></html>",
                        "text/html; charset=utf-8");
        return true;
    }
    // Reached only by a value outside the listed enumerators.
    return false;
}

QJsonObject answerObject(const FeedbackServer::Answer &answer)
{
    return {{QStringLiteral("seq_id"), answer.seqId},
            {QStringLiteral("prod_manager"), answer.prodManager},
            {QStringLiteral("opinion_title"), answer.opinionTitle},
            {QStringLiteral("opinion_content"), answer.opinionContent},
            {QStringLiteral("submit_time"), answer.submitTime}};
}

} // namespace

// The first field with that name wins, and an absent field returns an empty string, so callers
// cannot tell a missing field from an empty one.
QString FeedbackServer::Submission::value(const QString &name) const
{
    for (const auto &field : fields)
        if (field.first == name)
            return field.second;
    return QString();
}

FeedbackServer::FeedbackServer() = default;

FeedbackServer::~FeedbackServer()
{
    stop();
}

int FeedbackServer::start(int port)
{
    // A restart drops the old server and releases held submits, but submissions, scripts, poll
    // counts and faults carry over, because start never clears them.
    stop();
    httplib::Server &server = http_.reset();

    server.Post("/feedback/submit", [this](const httplib::Request &req, httplib::Response &res) {
        Submission submission;
        submission.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
        submission.body = QByteArray::fromStdString(req.body);
        submission.fields = decodeFields(submission.body, true);

        // Waiting releases the lock, so setters and polls keep running while a submit is held.
        std::unique_lock lock(mutex_);
        while (holdSubmits_)
            submitsReleased_.wait(lock);
        // The fault is read after the hold ends, so a held submit gets whatever fault is set when
        // it is released.
        if (sendFault(res, submitFault_, gbkReplies_))
            return;
        // A form without req_serial is refused and not stored, so the auto-answer can never find
        // it.
        if (submission.value(QStringLiteral("req_serial")).isEmpty()) {
            sendJson(res, {{QStringLiteral("resp_code"), QStringLiteral("1")},
                           {QStringLiteral("resp_msg"), QStringLiteral("缺少流水号")}},
                     gbkReplies_);
            return;
        }
        submissions_.append(submission);
        sendJson(res, {{QStringLiteral("resp_code"), QStringLiteral("0")}, {QStringLiteral("resp_msg"), QStringLiteral("提交成功")}},
                 gbkReplies_);
    });

    server.Get("/feedback/answers", [this](const httplib::Request &req, httplib::Response &res) {
        const QString serial = QString::fromStdString(req.get_param_value("req_serial"));
        std::unique_lock lock(mutex_);
        // Every poll is recorded and counted, including one answered with a fault. Example with
        // fromPoll 2: the first poll gets status "0" and an empty datas list, and the second gets
        // the operator's answer.
        polled_.append(serial);
        const int poll = ++pollCounts_[serial];
        // A fault set for this serial, even None, takes precedence over the one for all serials.
        if (sendFault(res, pollFaults_.value(serial, pollFaultAll_), gbkReplies_))
            return;

        QString status = QStringLiteral("0");
        QJsonArray datas;
        // A scripted serial never falls through to the auto-answer.
        if (scripts_.contains(serial)) {
            const Script &script = scripts_[serial];
            status = script.status;
            for (const Answer &answer : script.answers)
                datas.append(answerObject(answer));
        } else if (autoAnswer_ && poll >= autoAnswerFromPoll_) {
            // Only the first stored submission with this serial is answered, so duplicate submits
            // still yield one answer.
            for (const Submission &s : submissions_) {
                if (s.value(QStringLiteral("req_serial")) != serial)
                    continue;
                status = QStringLiteral("1");
                datas.append(answerObject({QStringLiteral("1"), QStringLiteral("客服中心"), QString(),
                                           QStringLiteral("感谢您的反馈，我们已收到并会尽快处理。"),
                                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
                break;
            }
        }
        sendJson(res, {{QStringLiteral("resp_code"), QStringLiteral("0")},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("datas"), datas}},
                 gbkReplies_);
    });

    // Stays 0 when listening fails, which the URL methods then show.
    port_ = http_.listen(port);
    return port_;
}

void FeedbackServer::stop()
{
    // Held submit handlers must be woken before the server stops, or they would keep waiting on
    // the condition variable.
    holdSubmits(false);
    http_.stop();
}

QString FeedbackServer::submitUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/feedback/submit").arg(port_);
}

QString FeedbackServer::pollUrlFormat() const
{
    // arg fills only %1, so the %@ stays in the text as it is.
    return QStringLiteral("http://127.0.0.1:%1/feedback/answers?req_serial=%@").arg(port_);
}

QVariantMap FeedbackServer::urlTable() const
{
    return {{QStringLiteral("RECOMMEND_URL"), submitUrl()}, {QStringLiteral("RECOMMEND_REPEAT_URL"), pollUrlFormat()}};
}

QList<FeedbackServer::Submission> FeedbackServer::submissions() const
{
    std::unique_lock lock(mutex_);
    return submissions_;
}

QStringList FeedbackServer::polledSerials() const
{
    std::unique_lock lock(mutex_);
    return polled_;
}

void FeedbackServer::setAnswers(const QString &serial, const QString &status, const QList<Answer> &answers)
{
    std::unique_lock lock(mutex_);
    // Replaces any earlier script for the serial.
    scripts_[serial] = Script{status, answers};
}

void FeedbackServer::setAutoAnswer(bool on, int fromPoll)
{
    std::unique_lock lock(mutex_);
    autoAnswer_ = on;
    autoAnswerFromPoll_ = fromPoll;
}

void FeedbackServer::holdSubmits(bool on)
{
    std::unique_lock lock(mutex_);
    holdSubmits_ = on;
    if (!on)
        submitsReleased_.notify_all();
}

void FeedbackServer::setSubmitFault(Fault fault)
{
    std::unique_lock lock(mutex_);
    submitFault_ = fault;
}

void FeedbackServer::setPollFault(Fault fault, const QString &serial)
{
    std::unique_lock lock(mutex_);
    if (serial.isEmpty())
        pollFaultAll_ = fault;
    else
        pollFaults_[serial] = fault;
}

void FeedbackServer::setGbkReplies(bool on)
{
    std::unique_lock lock(mutex_);
    gbkReplies_ = on;
}

} // namespace standin
