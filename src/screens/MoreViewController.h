#pragma once

#include "platform/uikit/ViewController.h"

// The more tab: settings, feedback, sharing and about.
class MoreViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit MoreViewController(QObject *parent = nullptr);
};
