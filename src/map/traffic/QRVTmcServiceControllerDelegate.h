#pragma once

#include "platform/foundation/Error.h"

#include <QString>
#include <memory>

class QRVTmcImageOverlay;

// What the traffic service tells the map. The defaults do nothing.
class QRVTmcServiceControllerDelegate {
public:
    virtual ~QRVTmcServiceControllerDelegate() = default;

    // A tile has been drawn: the map shows the overlay (and keeps it).
    virtual void qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &overlay) {}
    // The tile with this key left the screen, or all overlays are being taken back.
    virtual void qrvtmcServiceRemoveImageOverlayWithName(const QString &key) {}
    // A download failed; the service retries by itself.
    virtual void qrvconnectionDidFailWithError(const platform::Error &error) {}
};
