#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace platform {

// A row of a table. Cells with a reuse identifier are kept by the table when
// they scroll out and handed back by dequeueReusableCellWithIdentifier.
class UITableViewCell : public QWidget {
    Q_OBJECT
public:
    enum Style { StyleDefault = 0, StyleValue1, StyleValue2, StyleSubtitle };
    enum SelectionStyle { SelectionStyleNone = 0, SelectionStyleBlue, SelectionStyleGray };
    enum AccessoryType { AccessoryNone = 0, AccessoryDisclosureIndicator };

    explicit UITableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const QString &identifier) { reuseIdentifier_ = identifier; }

    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }

    // Shown behind the content while the row is selected (pressed); owned.
    void setSelectedBackgroundView(QWidget *view);
    QWidget *selectedBackgroundView() const { return selectedBackground_; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The parts of the default cell style, made on first use: a view over the
    // whole cell that holds the cell's own subviews, and the title, a label
    // over the row's left part inside it. A cell that uses them is drawn as a
    // plain white row with a separator line at its bottom.
    QWidget *contentView();
    QLabel *textLabel();
    bool hasTextLabel() const { return textLabel_ != nullptr; }

    // Shown at the row's right end instead of the accessory type; owned.
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return accessoryView_; }
    AccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(AccessoryType type);

    // Called by the table before it hands the cell out again.
    virtual void prepareForReuse() {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    QString reuseIdentifier_;
    SelectionStyle selectionStyle_ = SelectionStyleBlue;
    QPointer<QWidget> selectedBackground_;
    bool selected_ = false;
    QWidget *contentView_ = nullptr;
    QLabel *textLabel_ = nullptr;
    QPointer<QWidget> accessoryView_;
    AccessoryType accessoryType_ = AccessoryNone;
};

} // namespace platform
