/*
 * Serves a one-row table whose single cell is built on first request and handed out again on every
 * later request; picking that row runs the callback given at construction. The constructor hooks
 * this object to the table as both data source and delegate, then reloads it, so the first
 * cellForRowAtIndexPath call comes from that reload.
 */
#include "screens/MyRecommendTable.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>

using platform::UITableViewCell;

MyRecommendTable::MyRecommendTable(platform::UITableView *table, std::function<void()> chosen, QObject *parent)
    : QObject(parent), chosen_(std::move(chosen))
{
    // With no table nothing is hooked up, but the callback is still kept.
    if (!table)
        return;
    table->setDataSource(this);
    table->setDelegate(this);
    // Reloading after both hooks are set makes the table ask this object for its row straight
    // away.
    table->reloadData();
}

UITableViewCell *MyRecommendTable::cellForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &)
{
    // The table keeps no cells without an identifier for reuse; the row is
    // made once and handed out again.
    if (cell_)
        return cell_;
    auto *cell = new UITableViewCell(QString(), tableView);
    // cell_ is a QPointer, so if the table deletes the cell it reads null and the next request
    // builds a fresh one.
    cell_ = cell;
    cell->setSelectionStyle(UITableViewCell::SelectionStyleNone);
    cell->setObjectName(QStringLiteral("myRecommendCell"));
    cell->setStyleSheet(QStringLiteral("#myRecommendCell { background: white; border-top: 1px solid #d5dce6;"
                                       " border-bottom: 1px solid #d5dce6; }"));
    // Without this attribute a plain widget would not paint the background and borders the style
    // sheet gives the cell.
    cell->setAttribute(Qt::WA_StyledBackground);
    auto *text = platform::newLabel(cell, QStringLiteral("我的反馈"));
    text->setObjectName(QStringLiteral("textLabel"));
    text->setFont(platform::UIFont::boldSystemFontOfSize(15));
    text->setStyleSheet(QStringLiteral("color: grey; background: transparent;"));
    // The label fills the row's 44-point height from x 15 to 275, leaving room for the indicator
    // at 292.
    text->setGeometry(15, 0, 260, 44);
    // The disclosure indicator.
    auto *indicator = platform::newLabel(cell, QStringLiteral("›"));
    indicator->setStyleSheet(QStringLiteral("color: #9aa6b5; font-size: 26px; background: transparent;"));
    indicator->setGeometry(292, 0, 20, 42);
    return cell;
}

void MyRecommendTable::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &)
{
    // An empty callback is ignored, so choosing the row then does nothing.
    if (chosen_)
        chosen_();
}
