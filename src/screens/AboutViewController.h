#pragma once

#include "core/entity/Version.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <optional>

// About the client: its version text and, on request, a check for a newer
// version with the offer to download it.
class AboutViewController : public platform::ViewController,
                            public platform::UITableViewDataSource,
                            public platform::UITableViewDelegate,
                            public platform::ProgressHUDDelegate {
    Q_OBJECT
public:
    explicit AboutViewController(const QString &nibName = QStringLiteral("AboutViewController"),
                                 QObject *parent = nullptr);

    // The version text the "版本" row shows.
    static inline const QString kVersionText = QStringLiteral("2.9");
    // The tag of that text's label in a row.
    static constexpr int kVersionLabelTag = 888;

    void viewDidLoad() override;

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // Checks the server for a newer version in the background.
    void versionCheck();
    void hudWasHidden(platform::ProgressHUD *hud) override;

    const std::optional<Version> &version() const { return version_; }

    platform::UITableView *tableView = nullptr;

public slots:
    void backClick(QObject *sender = nullptr);

private:
    std::optional<Version> version_;
    std::optional<platform::Error> error_;
};
