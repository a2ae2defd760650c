#pragma once

#include "core/utils/LocationKitDelegate.h"

#include <QLabel>
#include <QPointer>
#include <memory>

// Shows where the user is in a screen's address label: each start makes a new
// location fix (the running one is let go first), the label says
// "正在获取位置信息" meanwhile and then shows the street address, or
// "获取位置信息失败" when none could be had (location services off too).
class AddressLocating : public LocationKitDelegate {
public:
    AddressLocating() = default;
    ~AddressLocating() override;
    AddressLocating(const AddressLocating &) = delete;
    AddressLocating &operator=(const AddressLocating &) = delete;

    void setLabel(QLabel *label) { label_ = label; }
    void reloadLoaction();
    // The street stored from an earlier fix when there is one, else a new fix.
    void showStreet();
    std::shared_ptr<LocationKit> locationKit() const { return locationKit_; }

    void locationServerClosed(LocationKit *kit) override;
    void locationAddressFinded(LocationKit *kit) override;
    void locationUpdatingError(LocationKit *kit) override;
    void updatingLocationStart(LocationKit *kit) override;

private:
    void show(const QString &text);

    QPointer<QLabel> label_;
    std::shared_ptr<LocationKit> locationKit_;
};
