/*
 * Keeps an address label showing the user's location. Each reload replaces the LocationKit, first
 * detaching the old kit's delegate, and shows a waiting text until the new kit answers. The kit's
 * callbacks then write the address, or a failure text. showStreet uses a stored street first and
 * starts a fix only when none is stored.
 */
#include "screens/AddressLocating.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"

AddressLocating::~AddressLocating()
{
    // The kit is shared and may outlive this object, so its callbacks are cut off here.
    if (locationKit_)
        locationKit_->setDelegate(nullptr);
}

void AddressLocating::reloadLoaction()
{
    // The previous kit is detached, so a late answer from it cannot overwrite the new lookup's
    // text.
    if (locationKit_)
        locationKit_->setDelegate(nullptr);
    locationKit_ = std::make_shared<LocationKit>();
    locationKit_->setDelegate(this);
    // The kit does not say that it has started: the label says so until it answers.
    updatingLocationStart(locationKit_.get());
    locationKit_->startUpdatingLocation();
}

void AddressLocating::showStreet()
{
    // An empty stored street still counts as present and is shown as is.
    if (const std::optional<QString> street = CoreManager::getLastStreet())
        show(*street);
    else
        reloadLoaction();
}

void AddressLocating::show(const QString &text)
{
    // label_ is a QPointer, so the text is dropped once the label has been destroyed or never set.
    if (label_)
        label_->setText(text);
}

void AddressLocating::locationAddressFinded(LocationKit *kit)
{
    show(kit->address().value_or(QString()));
}

void AddressLocating::locationServerClosed(LocationKit *kit)
{
    // A closed location service is reported with the same failure text as an error.
    locationUpdatingError(kit);
}

void AddressLocating::locationUpdatingError(LocationKit *)
{
    show(QStringLiteral("获取位置信息失败"));
}

void AddressLocating::updatingLocationStart(LocationKit *)
{
    show(QStringLiteral("正在获取位置信息"));
}
