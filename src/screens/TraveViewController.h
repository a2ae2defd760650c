#pragma once

#include "platform/uikit/ViewController.h"

// The events tab: featured events of the chosen city.
class TraveViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit TraveViewController(QObject *parent = nullptr);
};
