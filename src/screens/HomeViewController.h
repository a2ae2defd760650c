#pragma once

#include "platform/uikit/ViewController.h"

// The home tab: the chosen city's cameras, recent and favourite ones, and the event banner.
class HomeViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit HomeViewController(QObject *parent = nullptr);
};
