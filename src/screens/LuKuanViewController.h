#pragma once

#include "platform/uikit/ViewController.h"

// The road-conditions tab: the chosen city's road cameras.
class LuKuanViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit LuKuanViewController(QObject *parent = nullptr);
};
