#pragma once

#include "platform/uikit/UIButton.h"

#include <QPointer>

class GTabTabItem;

class GTabTabItemDelegate {
public:
    virtual ~GTabTabItemDelegate() = default;
    virtual void selectedItem(GTabTabItem *item) = 0;
};

// One image button of the tab bar: drawn selected while its tab is on.
class GTabTabItem : public platform::UIButton {
    Q_OBJECT
public:
    GTabTabItem(const QRect &frame, const QString &normalImage, const QString &selectedImage,
                QWidget *parent = nullptr);

    void toggleOn(bool on);
    bool isOn() const { return on_; }

    void setDelegate(GTabTabItemDelegate *delegate) { delegate_ = delegate; }

public slots:
    void buttonPressed();

private:
    bool on_ = false;
    GTabTabItemDelegate *delegate_ = nullptr;
};
