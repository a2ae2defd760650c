#include "tiles/BaseMapTileServer.h"

#include "tiles/BaseMapDrawing.h"

#include <QBuffer>
#include <QImage>
#include <QMutexLocker>
#include <httplib.h>

namespace standin {

namespace {
constexpr int kMaxLevel = 19;
} // namespace

BaseMapTileServer::BaseMapTileServer() = default;

BaseMapTileServer::~BaseMapTileServer()
{
    stop();
}

QString BaseMapTileServer::urlTemplate() const
{
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(port_);
}

QByteArray BaseMapTileServer::tilePng(int z, int x, int y)
{
    const quint64 key = (quint64(z) << 58) | (quint64(x) << 29) | quint64(y);
    // One tile drawn at a time: the drawing shares fonts across threads.
    QMutexLocker lock(&mutex_);
    if (const QByteArray *png = drawn_.object(key))
        return *png;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawBaseMapTile(z, x, y).save(&buffer, "PNG");
    drawn_.insert(key, new QByteArray(png));
    return png;
}

int BaseMapTileServer::start(int port)
{
    httplib::Server &server = http_.reset();
    server.Get(R"(/(\d{1,2})/(\d{1,7})/(\d{1,7})\.png)", [this](const httplib::Request &req, httplib::Response &res) {
        ++requests_;
        const int z = std::stoi(req.matches[1].str());
        const long x = std::stol(req.matches[2].str());
        const long y = std::stol(req.matches[3].str());
        const Fault fault = fault_;
        if (z > kMaxLevel || x >= (1L << z) || y >= (1L << z) || fault == Fault::NotFound) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
            return;
        }
        if (fault == Fault::NotAnImage) {
            res.set_content("<html><body>tile server busy</body></html>", "image/png");
            return;
        }
        if (fault == Fault::Oversized) {
            res.set_content(std::string(3 * 1024 * 1024, 'x'), "image/png");
            return;
        }
        const QByteArray png = tilePng(z, int(x), int(y));
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(png.constData(), size_t(png.size()), "image/png");
    });
    port_ = http_.listen(port);
    return port_;
}

void BaseMapTileServer::stop()
{
    http_.stop();
    port_ = 0;
}

} // namespace standin
