/*
 * Shows the address book's people in a table-based picker and reports the choice or a cancel to a
 * delegate. The constructor reads the address book on a separate thread and hands the list to
 * showPeople on the main thread. loadView may run before or after that hand-off, so both sides
 * check what already exists. The table pulls rows through numberOfRowsInSection and
 * cellForRowAtIndexPath, which read people_, and a selection or the cancel button goes to the
 * delegate.
 */
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace platform {

namespace {
const QString kPersonCell = QStringLiteral("person");
} // namespace

ABPeoplePickerNavigationController::ABPeoplePickerNavigationController(QObject *parent)
    : ViewController(QString(), parent)
{
    setTitle(QStringLiteral("所有联系人"));
    // The reading thread is nobody's child: a picker closed before the address
    // book answers leaves it to finish on its own, and its people are dropped.
    QThread *reader = QThread::create([picker = QPointer<ABPeoplePickerNavigationController>(this)] {
        // The people are read in the init capture, so on the reader thread; only the hand-off runs
        // on the main thread, where the guarded picker pointer is null if the picker was destroyed
        // meanwhile.
        dispatchToMain([picker, people = AddressBook::people()]() mutable {
            if (picker)
                picker->showPeople(std::move(people));
        });
    });
    // The thread deletes itself once it finishes, since no parent owns it.
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
}

void ABPeoplePickerNavigationController::showPeople(QList<ABPerson> people)
{
    people_ = std::move(people);
    loaded_ = true;
    // If the view is not built yet, loadView reads people_ and loaded_ itself later; otherwise the
    // table is refreshed now.
    if (table_)
        table_->reloadData();
    if (emptyLabel_)
        emptyLabel_->setVisible(people_.isEmpty());
    emit peopleLoaded();
}

QWidget *ABPeoplePickerNavigationController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("peoplePicker"));
    view->resize(screenSize());
    view->setStyleSheet(QStringLiteral("#peoplePicker { background: white; }"));

    auto *bar = newLabel(view, title());
    bar->setGeometry(0, 0, 320, 44);
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f7fc6, stop:1 #23558f);"
                                      " color: white; font-size: 18px; font-weight: bold;"));
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), view);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(258, 7, 56, 30);
    cancelButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(0,0,0,45);"
                                               " border: 1px solid rgba(255,255,255,120); border-radius: 6px; }"));
    connect(cancelButton, &QPushButton::clicked, this, &ABPeoplePickerNavigationController::cancel);

    table_ = new UITableView(view);
    table_->setObjectName(QStringLiteral("peopleTable"));
    table_->setGeometry(0, 44, 320, 436);
    table_->setRowHeight(50);
    table_->setStyleSheet(QStringLiteral("background: white; border: none;"));
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();

    emptyLabel_ = newLabel(view, QStringLiteral("没有联系人"));
    emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel_->setGeometry(0, 160, 320, 40);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: #8593a5; font-size: 16px;"));
    // Hidden until the read finishes, so an empty table before then does not show the empty-list
    // text.
    emptyLabel_->setVisible(loaded_ && people_.isEmpty());
    return view;
}

int ABPeoplePickerNavigationController::numberOfRowsInSection(UITableView *, int)
{
    return int(people_.size());
}

UITableViewCell *ABPeoplePickerNavigationController::cellForRowAtIndexPath(UITableView *tableView,
                                                                          const IndexPath &indexPath)
{
    // Cells are reused by identifier. Only a new cell gets its labels, which are found again below
    // by object name, so those names must stay matched.
    UITableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kPersonCell);
    if (!cell) {
        cell = new UITableViewCell(kPersonCell);
        cell->resize(320, 50);
        auto *name = newLabel(cell);
        name->setObjectName(QStringLiteral("nameLabel"));
        name->setGeometry(15, 5, 290, 22);
        name->setStyleSheet(QStringLiteral("color: #1c2736; font-size: 16px; font-weight: bold; background: transparent;"));
        auto *number = newLabel(cell);
        number->setObjectName(QStringLiteral("numberLabel"));
        number->setGeometry(15, 27, 290, 18);
        number->setStyleSheet(QStringLiteral("color: #7a8899; font-size: 13px; background: transparent;"));
        auto *line = new QWidget(cell);
        line->setGeometry(15, 49, 305, 1);
        line->setStyleSheet(QStringLiteral("background: #e1e6ed;"));
    }
    const ABPerson &person = people_.at(indexPath.row);
    // A person without a composite name shows a placeholder, and one without phones shows an empty
    // number line.
    cell->findChild<QLabel *>(QStringLiteral("nameLabel"))
        ->setText(person.compositeName.isEmpty() ? QStringLiteral("无姓名") : person.compositeName);
    cell->findChild<QLabel *>(QStringLiteral("numberLabel"))
        ->setText(person.phones.isEmpty() ? QString() : person.phones.first().value);
    return cell;
}

void ABPeoplePickerNavigationController::didSelectRowAtIndexPath(UITableView *, const IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= people_.size())
        return;
    // A copy, so the person stays valid while the delegate runs even if people_ changes. The
    // delegate's return value is not used.
    const ABPerson person = people_.at(indexPath.row);
    if (auto *d = dynamic_cast<ABPeoplePickerNavigationControllerDelegate *>(delegate_.data()))
        d->peoplePickerNavigationController(this, person);
}

void ABPeoplePickerNavigationController::cancel()
{
    // A delegate object that does not implement the picker delegate interface is treated as none,
    // and the picker dismisses itself.
    if (auto *d = dynamic_cast<ABPeoplePickerNavigationControllerDelegate *>(delegate_.data()))
        d->peoplePickerNavigationControllerDidCancel(this);
    else
        dismissModalViewControllerAnimated(true);
}

} // namespace platform
