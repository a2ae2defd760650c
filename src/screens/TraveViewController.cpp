#include "screens/TraveViewController.h"

TraveViewController::TraveViewController(QObject *parent) : platform::ViewController(QStringLiteral("TraveViewController"), parent) {}
