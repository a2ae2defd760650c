#pragma once

#include "core/entity/Varlo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/RoadListCell.h"
#include "screens/RoadRows.h"

#include <QList>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;

// The cameras of the chosen city whose names hold a keyword, nearest first.
// The home and road tabs push it with the keyword of their search bar; it
// searches when its view loads and again for each keyword confirmed in its own
// field. A row plays the camera as a search result; the map button shows the
// results on the map.
//
// The rows are made as the table shows them (RoadRows), so that a long answer
// is shown at once; the search task measures their texts beforehand.
class SearchResultView : public platform::ViewController,
                         public platform::ProgressHUDDelegate,
                         public platform::UITableViewDataSource,
                         public platform::UITableViewDelegate,
                         public RoadListCellDelegate {
    Q_OBJECT
public:
    explicit SearchResultView(const QString &nibName = QStringLiteral("SearchResultView"), QObject *parent = nullptr);
    ~SearchResultView() override;

    // The name searched for; set by the pushing screen.
    QString keyword;
    // The kind of camera searched for; nothing sets it, so every kind is found.
    std::optional<QString> typeCode;

    void viewDidLoad() override;

    void showHud();
    void refushCells();
    void showVideo(const Varlo &varlo);
    void hudWasHidden(platform::ProgressHUD *hud) override;
    bool textFieldShouldReturn(QLineEdit *field);

    // Table.
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // The rows' favourite notice: not answered, the star only changes the favourite.
    void favSelected(RoadListCell *) override {}

    const QList<Varlo> &resultList() const { return resultList_; }

    platform::UITableView *tableView = nullptr;
    QLabel *lable = nullptr;
    QLineEdit *searchBar = nullptr;
    // Over the empty list when a search found nothing.
    QLabel *emptyLabel = nullptr;

public slots:
    void backClicked(QObject *sender = nullptr);
    void showMap(QObject *sender = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Varlo> resultList_;
    RoadRows rows_;
    std::optional<platform::Error> error_;
};
