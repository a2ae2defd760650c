#pragma once

#include "platform/uikit/ViewController.h"

// The city chooser. For now only a bar with a way back: the chosen city stays
// as it was.
class SuperCityChooseViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit SuperCityChooseViewController(const QString &nibName = QStringLiteral("SuperCityChooseViewController"),
                                           QObject *parent = nullptr);

protected:
    QWidget *loadView() override;
};
