#include "screens/HomeViewController.h"

HomeViewController::HomeViewController(QObject *parent) : platform::ViewController(QStringLiteral("HomeViewController"), parent) {}
