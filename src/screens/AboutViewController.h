#pragma once

#include "core/entity/Version.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "screens/OneTableViewController.h"

#include <optional>

// About the client: its version text and, on request, a check for a newer
// version with the offer to download it.
class AboutViewController : public OneTableViewController, public platform::ProgressHUDDelegate {
    Q_OBJECT
public:
    explicit AboutViewController(const QString &nibName = QStringLiteral("AboutViewController"),
                                 QObject *parent = nullptr);

    // The version text the "版本" row shows.
    static inline const QString kVersionText = QStringLiteral("2.9");
    // The tag of that text's label in a row.
    static constexpr int kVersionLabelTag = 888;

    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // Checks the server for a newer version in the background.
    void versionCheck();
    void hudWasHidden(platform::ProgressHUD *hud) override;

    const std::optional<Version> &version() const { return version_; }

public slots:
    void backClick(QObject *sender = nullptr);

private:
    platform::UITableViewCell *makeCell(const QString &identifier) override;
    void fillCell(platform::UITableViewCell *cell, int row) override;

    std::optional<Version> version_;
    std::optional<platform::Error> error_;
};
