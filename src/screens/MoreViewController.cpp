#include "screens/MoreViewController.h"

MoreViewController::MoreViewController(QObject *parent) : platform::ViewController(QStringLiteral("MoreViewController"), parent) {}
