#include "screens/LuKuanViewController.h"

LuKuanViewController::LuKuanViewController(QObject *parent) : platform::ViewController(QStringLiteral("LuKuanViewController"), parent) {}
