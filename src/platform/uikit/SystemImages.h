#pragma once

#include <QImage>

namespace platform {

// Images the system draws for its own controls.
class SystemImages {
public:
    // The normal-state image of the detail-disclosure button: a blue disc with
    // a white chevron pointing right, 29 by 31 points.
    static QImage detailDisclosureButton();
};

} // namespace platform
