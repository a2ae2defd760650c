#pragma once

#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/QRVTmcServiceControllerDelegate.h"

#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include "support/QtPrinters.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>

// Keeps what the traffic service hands over, the way the map screen would.
class RecordingTmcDelegate : public QRVTmcServiceControllerDelegate {
public:
    QList<std::shared_ptr<QRVTmcImageOverlay>> overlays;
    QStringList removed;
    QList<platform::Error> errors;

    void qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &overlay) override
    {
        overlays.append(overlay);
    }
    void qrvtmcServiceRemoveImageOverlayWithName(const QString &key) override
    {
        removed.append(key);
        for (qsizetype i = 0; i < overlays.size(); ++i)
            if (overlays[i]->imagePath().contains(key)) {
                overlays.removeAt(i);
                break;
            }
    }
    void qrvconnectionDidFailWithError(const platform::Error &error) override { errors.append(error); }

    std::shared_ptr<QRVTmcImageOverlay> overlayFor(const QString &key) const
    {
        for (const auto &o : overlays)
            if (o->imagePath().contains(key))
                return o;
        return nullptr;
    }
};

inline bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A traffic service whose server nothing answers for (port 9), in a documents
// folder of its own: it draws what its cache holds, on the virtual clock.
class OfflineTrafficService : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        service = QRVTmcServiceController::initWithHttpIP(QStringLiteral("127.0.0.1"), 9, QStringLiteral("QorvTmcImage"),
                                                          300.0, 350100, true, clock);
        service->setDelegate(&delegate);
    }
    void TearDown() override
    {
        if (service)
            service->setDelegate(nullptr);
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    RecordingTmcDelegate delegate;
    std::unique_ptr<QRVTmcServiceController> service;
};
