#pragma once

// The home screen in a window against the stand-in platform server, behind a
// small proxy that lets a test answer some requests itself (version records,
// refusals) and passes the rest on.
#include "api/PlatformServer.h"
#include "platform/uikit/UIAlertView.h"
#include "support/TempDocuments.h"

#include <mutex>
#include <QStringList>
#include <QUrlQuery>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <map>
#include <optional>
#include <set>
#include <thread>

class ScriptedPlatform {
public:
    ScriptedPlatform()
    {
        port_ = server_.start(0);
        proxy_.set_keep_alive_max_count(1);
        proxy_.Get(R"(.*)", [this](const httplib::Request &req, httplib::Response &res) { serve(req, res); });
        proxyPort_ = proxy_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { proxy_.listen_after_bind(); });
        while (!proxy_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedPlatform()
    {
        releaseAll();
        proxy_.stop();
        thread_.join();
        server_.stop();
    }

    // The reply body for requests whose path holds the key ("/version/check");
    // an empty text drops the connection (a failed exchange).
    void answer(const std::string &pathPart, std::optional<std::string> body)
    {
        std::unique_lock lock(mutex_);
        if (body)
            scripted_[pathPart] = *body;
        else
            scripted_.erase(pathPart);
    }
    // How many requests had the key in their path.
    int count(const std::string &pathPart) const
    {
        std::unique_lock lock(mutex_);
        int n = 0;
        for (const std::string &p : paths_)
            n += p.find(pathPart) != std::string::npos;
        return n;
    }

    // Requests whose path holds the key wait (not yet answered) until released,
    // so a test decides in which order two loads finish.
    void hold(const std::string &pathPart)
    {
        std::unique_lock lock(mutex_);
        held_.insert(pathPart);
    }
    void release(const std::string &pathPart)
    {
        std::unique_lock lock(mutex_);
        held_.erase(pathPart);
        released_.notify_all();
    }
    void releaseAll()
    {
        std::unique_lock lock(mutex_);
        held_.clear();
        released_.notify_all();
    }
    // The decoded query fields of every request whose path holds the key, in order.
    QList<QUrlQuery> queries(const std::string &pathPart) const
    {
        std::unique_lock lock(mutex_);
        QList<QUrlQuery> list;
        for (size_t i = 0; i < paths_.size(); ++i)
            if (paths_[i].find(pathPart) != std::string::npos)
                list.append(queries_[i]);
        return list;
    }
    // The server behind the proxy: its record of requests, its play addresses.
    standin::PlatformServer &server() { return server_; }

    // Where the proxy listens, "http://127.0.0.1:<port>".
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(proxyPort_); }

    QVariantMap urlTable() const
    {
        QVariantMap table = server_.urlTable();
        QString base = table.value("URL_BASE").toString();
        base.replace(QStringLiteral(":%1/").arg(port_), QStringLiteral(":%1/").arg(proxyPort_));
        table.insert("URL_BASE", base);
        return table;
    }

    static std::string version(const QString &nversion, const QString &forceVersion,
                               const QString &filePath = QStringLiteral("http://127.0.0.1/download/kelvora.tar.gz"))
    {
        return QStringLiteral(R"({"returnCode":"1","msg":"ok","clientVersion":{"clientName":"Kelvora","filePath":"%1",)"
                              R"("forceVersion":"%2","memo":"更快#更稳","nversion":"%3","sversion":"1.3"}})")
            .arg(filePath, forceVersion, nversion)
            .toStdString();
    }
    static std::string refusal(const QString &msg)
    {
        return QStringLiteral(R"({"returnCode":"0","msg":"%1"})").arg(msg).toStdString();
    }

private:
    void serve(const httplib::Request &req, httplib::Response &res)
    {
        std::optional<std::string> body;
        {
            std::unique_lock lock(mutex_);
            paths_.push_back(req.path);
            const size_t q = req.target.find('?');
            queries_.append(QUrlQuery(QString::fromStdString(q == std::string::npos ? std::string() : req.target.substr(q + 1))));
            auto isHeld = [&] {
                for (const std::string &key : held_)
                    if (req.path.find(key) != std::string::npos)
                        return true;
                return false;
            };
            while (isHeld())
                released_.wait(lock);
            for (const auto &[key, value] : scripted_)
                if (req.path.find(key) != std::string::npos)
                    body = value;
        }
        if (body) {
            if (body->empty()) {
                res.status = 503;
                return;
            }
            const bool png = body->rfind("\x89PNG", 0) == 0;
            res.set_content(*body, png ? "image/png" : "application/json;charset=UTF-8");
            return;
        }
        httplib::Client client("127.0.0.1", port_);
        auto reply = client.Get(req.target.c_str());
        if (!reply) {
            res.status = 502;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
    }

    standin::PlatformServer server_;
    httplib::Server proxy_;
    std::thread thread_;
    int port_ = 0;
    int proxyPort_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> scripted_;
    std::vector<std::string> paths_;
    QList<QUrlQuery> queries_;
    std::set<std::string> held_;
    std::condition_variable released_;
};
