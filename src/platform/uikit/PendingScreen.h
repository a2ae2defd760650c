#pragma once

#include "platform/uikit/ViewController.h"

// A screen whose content comes in a later version of the client: a bar with
// its title and a way back, and a short note. Screens the home tab reaches are
// these until they are built.
namespace platform {

class PendingScreen : public ViewController {
    Q_OBJECT
public:
    PendingScreen(const QString &nibName, const QString &title, QObject *parent = nullptr);

protected:
    QWidget *loadView() override;
};

} // namespace platform
