#pragma once

#include "platform/uikit/AddressBook.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <QLabel>
#include <QPointer>

namespace platform {

class ABPeoplePickerNavigationController;

// Told what the user did in the contact picker; the presenter dismisses it.
class ABPeoplePickerNavigationControllerDelegate {
public:
    virtual ~ABPeoplePickerNavigationControllerDelegate() = default;
    // A person was chosen. true would ask the picker to show the person; this
    // desktop's picker has no such page and does nothing more either way.
    virtual bool peoplePickerNavigationController(ABPeoplePickerNavigationController *picker,
                                                  const ABPerson &person) = 0;
    virtual void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController *picker) = 0;
};

// The contact picker: the people of the user's address book (AddressBook),
// one row each with the first number, and a cancel button. The address book
// is read off the main thread (a session bus may be slow to answer, a folder
// may hold thousands of cards); the rows appear when it has been read.
class ABPeoplePickerNavigationController : public ViewController,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate {
    Q_OBJECT
public:
    // Starts reading the address book.
    explicit ABPeoplePickerNavigationController(QObject *parent = nullptr);

    // Must be a QObject implementing ABPeoplePickerNavigationControllerDelegate; not owned.
    void setPeoplePickerDelegate(QObject *delegate) { delegate_ = delegate; }

    // Empty until the address book has been read.
    const QList<ABPerson> &people() const { return people_; }
    bool isLoaded() const { return loaded_; }
    UITableView *tableView() const { return table_; }

    int numberOfRowsInSection(UITableView *tableView, int section) override;
    UITableViewCell *cellForRowAtIndexPath(UITableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(UITableView *tableView, const IndexPath &indexPath) override;

public slots:
    void cancel();

signals:
    void peopleLoaded();

protected:
    QWidget *loadView() override;

private:
    void showPeople(QList<ABPerson> people);

    QPointer<QObject> delegate_;
    QList<ABPerson> people_;
    bool loaded_ = false;
    UITableView *table_ = nullptr;
    QPointer<QLabel> emptyLabel_;
};

} // namespace platform
