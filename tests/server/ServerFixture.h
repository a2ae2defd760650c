/*
 * Gives each server test a platform server on a port the system picks, a URL table file that
 * points at it, Wi-Fi as the simulated network, and a thread-safe copy of every log line written
 * meanwhile. SetUp saves the two environment variables before overwriting them and TearDown puts
 * them back, so no test leaves its settings to the next.
 */
#pragma once

#include "api/PlatformServer.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpClient.h"
#include "support/TempDocuments.h"

#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

// A stand-in platform server on a free port, a URL table that points at it, a
// temporary documents folder, Wi-Fi, and the log lines written meanwhile.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before any change so TearDown can restore exactly what the process had.
        previousTable_ = qgetenv("KELVORA_SERVER_URL_TABLE");
        previousNetwork_ = qgetenv("KELVORA_NETWORK");
        qputenv("KELVORA_NETWORK", "wifi");
        // Port 0 lets the server choose a free port, and a non-positive result means it did not
        // start. The ASSERT then ends SetUp and the test body does not run.
        ASSERT_GT(server.start(0), 0);
        writeTable(server.urlTable());
        // Log lines may arrive from other threads, so the list is guarded by the same lock that
        // logLines copies it under.
        platform::Log::setWatcher([this](const QString &line) {
            QMutexLocker locker(&logLock_);
            log_.append(line);
        });
    }

    void TearDown() override
    {
        // Cleared before the server stops, so nothing logged during shutdown reaches this
        // fixture's list.
        platform::Log::setWatcher({});
        // Undoes any timeout a test set, so it does not carry into the next test.
        platform::HttpClient::setTransferTimeout(10000);
        server.stop();
        testsupport::restoreEnv("KELVORA_SERVER_URL_TABLE", previousTable_);
        testsupport::restoreEnv("KELVORA_NETWORK", previousNetwork_);
    }

    void writeTable(const QVariantMap &table)
    {
        const QString path = documents.filePath("ServerUrl.plist");
        ASSERT_TRUE(standin::writeStringTable(path, table));
        // Set only after the file is written; a failed write returns at the ASSERT and the
        // variable keeps its old value.
        qputenv("KELVORA_SERVER_URL_TABLE", path.toUtf8());
    }

    QStringList logLines()
    {
        QMutexLocker locker(&logLock_);
        return log_;
    }

    // The values of a recorded request's query, in the order they came.
    static QStringList values(const standin::PlatformServer::Request &request)
    {
        QStringList out;
        for (const auto &field : request.query)
            out << field.second;
        return out;
    }

    standin::PlatformServer::Request lastRequest()
    {
        const auto all = server.requests();
        // Gives an empty Request when nothing has arrived, so tests can read its fields without
        // checking the list first.
        return all.isEmpty() ? standin::PlatformServer::Request{} : all.last();
    }

    testsupport::TempDocuments documents;
    standin::PlatformServer server;

private:
    QByteArray previousTable_;
    QByteArray previousNetwork_;
    QMutex logLock_;
    QStringList log_;
};
