#pragma once

// Long camera lists for the screens' tests: a server reply with thousands of
// cameras, and a walk through a table's rows that checks each row shown is its
// camera, laid out as a cell fresh from the row's interface file filled with
// that camera, while counting the camera cells alive.
#include "core/entity/Varlo.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "screens/RoadListCell.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace longlist {

// A successful reply with `count` cameras of Fuzhou under "varlos", ids from
// 300000 up, with names of one to three lines.
inline std::string cameraReply(int count)
{
    const QStringList roads = {QStringLiteral("五四路"), QStringLiteral("八一七中路与古田路交叉口"),
                               QStringLiteral("三环快速路与福飞路交叉口北向南高清监控点（近洪山桥）加长名称再加长"),
                               QStringLiteral("东街口天桥")};
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{
            {"varloId", 300000 + i},
            {"puidAndChannelno", QStringLiteral("3011152035010000%1-0").arg(i)},
            {"puName", QStringLiteral("福州%1%2号").arg(roads[i % roads.size()]).arg(i)},
            {"isOnline", 1},
            {"cityId", "350100"},
            {"provincesId", "350000"},
            {"latitude", QString::number(26.0 + (i % 97) * 0.001, 'f', 6)},
            {"longitude", QString::number(119.2 + (i % 89) * 0.001, 'f', 6)},
            {"netType", 2},
            {"varloType", QJsonObject{{"typeCode", 1 + i % 3}, {"typeName", "道路交通"}}},
        });
    return QJsonDocument(QJsonObject{{"returnCode", "1"}, {"msg", "ok"}, {"varlos", list}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// How many camera cells exist in the whole application.
inline int cameraCellCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<RoadListCell *>(w) != nullptr;
    return n;
}

// The row's cell, shown, against a fresh cell of the interface file filled
// with the camera: same camera, same height, same layout, same star.
inline void expectRowLikeFreshCell(platform::UITableView *table, int row, const Varlo &camera)
{
    SCOPED_TRACE(row);
    auto *shown = qobject_cast<RoadListCell *>(table->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(shown);
    std::unique_ptr<RoadListCell> fresh(RoadListCell::_cellFromNib());
    ASSERT_TRUE(fresh);
    fresh->initWithVarlo(camera, camera.typeName.value_or(QString()));
    EXPECT_EQ(shown->varlo().varloId, camera.varloId);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), fresh->height());
    EXPECT_EQ(shown->height(), fresh->height());
    EXPECT_EQ(shown->lb_varloName->text(), fresh->lb_varloName->text());
    EXPECT_EQ(shown->lb_lable->text(), fresh->lb_lable->text());
    EXPECT_EQ(shown->lb_varloName->geometry(), fresh->lb_varloName->geometry());
    EXPECT_EQ(shown->lb_lable->geometry(), fresh->lb_lable->geometry());
    EXPECT_EQ(shown->splitLineView->geometry(), fresh->splitLineView->geometry());
    EXPECT_EQ(shown->btn_fav->image(platform::UIButton::Normal), fresh->btn_fav->image(platform::UIButton::Normal));
    EXPECT_EQ(shown->iconBtn->image(platform::UIButton::Normal), fresh->iconBtn->image(platform::UIButton::Normal));
}

// Scrolls the table from top to bottom a screenful at a time, each step drawn;
// the first row in sight of every step is checked against a fresh cell, every
// row in sight shows its camera. The most camera cells alive at any step.
inline int scrollThroughChecking(platform::UITableView *table, const QList<Varlo> &cameras, QWidget *window)
{
    QScrollBar *bar = table->verticalScrollBar();
    const int step = std::max(1, table->viewport()->height());
    int most = 0;
    for (int y = 0;; y += step) {
        bar->setValue(std::min(y, bar->maximum()));
        platform::renderWidget(window);
        int first = -1;
        for (int row = 0; row < cameras.size(); ++row) {
            auto *cell = qobject_cast<RoadListCell *>(table->cellForRowAtIndexPath({0, row}));
            if (!cell)
                continue;
            if (first < 0)
                first = row;
            EXPECT_EQ(cell->varlo().varloId, cameras[row].varloId) << "row " << row;
        }
        if (first >= 0)
            expectRowLikeFreshCell(table, first, cameras[first]);
        most = std::max(most, cameraCellCount());
        if (bar->value() >= bar->maximum())
            break;
    }
    return most;
}

} // namespace longlist
