/*
 * A settings screen about the client, with a row that shows the version label and a row that
 * starts a version check. versionCheck shows a progress HUD whose work asks a CoreManager for the
 * latest version and returns a commit closure that stores either the manager's error or the
 * version on the controller. hudWasHidden reads what was stored: it alerts the error, offers an
 * update when the version is newer, or else says the client is up to date.
 */
#include "screens/AboutViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "screens/ScreenNavigation.h"
#include "screens/VersionPrompt.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>

using platform::ProgressHUD;

AboutViewController::AboutViewController(const QString &nibName, QObject *parent)
    : OneTableViewController(nibName, parent, 2, QStringLiteral("CellIdentifierMAIN"))
{
}

platform::UITableViewCell *AboutViewController::makeCell(const QString &identifier)
{
    // Every cell gets a hidden version label found later by its object name; fillCell alone
    // decides whether it shows.
    auto *cell = new platform::UITableViewCell(identifier);
    cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleNone);
    auto *versionLabel = platform::newLabel(cell->contentView(), kVersionText);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setProperty("tag", kVersionLabelTag);
    versionLabel->setGeometry(260, 10, 100, 30);
    versionLabel->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    versionLabel->hide();
    return cell;
}

void AboutViewController::fillCell(platform::UITableViewCell *cell, int row)
{
    // Null for a cell not built by makeCell, so each use is guarded.
    auto *versionLabel = cell->contentView()->findChild<QLabel *>(QStringLiteral("versionLabel"));
    if (row == 0) {
        cell->textLabel()->setText(QStringLiteral("版本"));
        cell->setAccessoryType(platform::UITableViewCell::AccessoryNone);
        if (versionLabel)
            versionLabel->show();
    } else {
        cell->textLabel()->setText(QStringLiteral("检查新版本"));
        cell->setAccessoryType(platform::UITableViewCell::AccessoryDisclosureIndicator);
        // A reused cell of the first row must not carry its version text here.
        if (versionLabel)
            versionLabel->hide();
    }
}

void AboutViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    if (indexPath.row == 1)
        versionCheck();
}

void AboutViewController::versionCheck()
{
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在检查新版本..."));
    QPointer<AboutViewController> self(this);
    // The work closure only reads the manager; what it returns carries the results back, so the
    // controller's fields are written only by the commit.
    hud->showWhileExecuting([self]() -> ProgressHUD::Commit {
        CoreManager manager;
        const std::optional<Version> version = manager.versionCheck();
        // The version and error are copied by value because the manager ends with the work
        // closure; an error wins, and then version_ keeps whatever it held before.
        return [self, version, error = manager.error] {
            if (error)
                self->error_ = error;
            else
                self->version_ = version;
        };
    });
}

void AboutViewController::hudWasHidden(ProgressHUD *)
{
    // When the stored error was shown, the version result is not looked at.
    if (UITools::alertError(error_))
        return;
    // An absent version, or one VersionPrompt does not find newer, falls through to the up-to-date
    // alert.
    if (version_ && VersionPrompt::isNewer(*version_)) {
        // The record is held until the offer is answered.
        QPointer<AboutViewController> self(this);
        VersionPrompt::offerUpdate(*version_, {}, [self] {
            if (self)
                self->version_.reset();
        });
        return;
    }
    UITools::easyAlert(QStringLiteral("您当前使用的已是最新版本"), QStringLiteral("确定"));
}

void AboutViewController::backClick(QObject *)
{
    popScreen(this);
}
