/*
 * Times creating 1,000 cells by copying one prototype, filling each with the same camera record
 * and deleting them, over four rounds. In the first round it also renders a freshly loaded cell
 * and the first copy, both filled alike, and prints whether their pixels match.
 */
#include "screens/RoadListCell.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/Screenshot.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <cstdio>
int main(int argc, char **argv)
{
    // Offscreen must be set before QApplication is built, so the probe runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELVORA_RESOURCES", KELVORA_RES);
    QApplication app(argc, argv);
    Varlo v = Varlo::init();
    v.puName = QStringLiteral("福州五一广场东侧路口高清监控点");
    v.typeCode = QStringLiteral("1");
    QList<RoadListCell *> cells;
    for (int round = 0; round < 4; ++round) {
        QElapsedTimer t; t.start();
        RoadListCell *proto = RoadListCell::_cellFromNib();
        for (int i = 0; i < 1000; ++i) { auto *c = proto->copyCell(); cells << c; }
        std::printf("copy x1000: %lld ms\n", t.elapsed()); t.restart();
        for (auto *c : cells) c->initWithVarlo(v, QString());
        std::printf("init x1000: %lld ms\n", t.elapsed()); t.restart();
        if (round == 0) {
            auto *n = RoadListCell::_cellFromNib(); n->initWithVarlo(v, QString());
            QImage a = platform::renderWidget(n), b = platform::renderWidget(cells[0]);
            std::printf("same pixels: %d\n", a == b);
            a.save("/tmp/h13probe/a.png"); b.save("/tmp/h13probe/b.png");
        }
        qDeleteAll(cells); cells.clear(); delete proto;
        std::printf("delete: %lld ms\n", t.elapsed()); t.restart();
    }
}
