/*
 * A view controller that appends each load and appear/disappear event to a list the caller owns,
 * for tests to check the order of events. The list must outlive the screen.
 */
#pragma once

#include "platform/uikit/ViewController.h"

#include "support/QtPrinters.h"

#include <QStringList>

namespace testsupport {

// A screen that writes its appearance events into a shared log, "name:event".
class LoggingScreen : public platform::ViewController {
public:
    LoggingScreen(QString name, QStringList *log, const QString &nib = QString())
        : platform::ViewController(nib), name_(std::move(name)), log_(log) {}

    void viewDidLoad() override { add(QStringLiteral("load")); }
    void viewWillAppear(bool a) override { add(QStringLiteral("willAppear"), a); }
    void viewDidAppear(bool a) override { add(QStringLiteral("didAppear"), a); }
    void viewWillDisappear(bool a) override { add(QStringLiteral("willDisappear"), a); }
    void viewDidDisappear(bool a) override { add(QStringLiteral("didDisappear"), a); }

private:
    void add(const QString &event, bool animated = false)
    {
        // Each entry reads name, colon, event, plus "*" when animated, for example
        // "S:willAppear*"; load is never marked.
        log_->append(name_ + QLatin1Char(':') + event + (animated ? QStringLiteral("*") : QString()));
    }
    QString name_;
    QStringList *log_;
};

} // namespace testsupport
