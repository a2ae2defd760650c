/*
 * Checks that the activity spinner's visibility follows its animation state unless told to stay
 * visible, and that replacePlaceholder swaps a placeholder widget for a spinner that takes the
 * placeholder's name, geometry and place among its siblings.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include <QLabel>
#include <gtest/gtest.h>

using platform::UIActivityIndicatorView;

TEST(ActivityIndicatorTest, ShowsOnlyWhileAnimatingUnlessToldToStay)
{
    QWidget parent;
    parent.show();
    UIActivityIndicatorView spinner(&parent);
    // Not animating yet, so it stays hidden even though its parent is shown.
    EXPECT_FALSE(spinner.isVisible());
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_TRUE(spinner.isVisible());
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isVisible());
    // With hidesWhenStopped off, the stopped spinner shows again.
    spinner.setHidesWhenStopped(false);
    EXPECT_TRUE(spinner.isVisible());
}

TEST(ActivityIndicatorTest, ReplacesAPlaceholderInPlace)
{
    QWidget parent;
    auto *below = new QLabel(&parent);
    auto *placeholder = new QWidget(&parent);
    placeholder->setObjectName(QStringLiteral("activityView"));
    placeholder->setGeometry(140, 220, 37, 37);
    auto *above = new QLabel(&parent);
    // The placeholder is removed, so the parent is left with the two labels and the spinner.
    auto *spinner = UIActivityIndicatorView::replacePlaceholder(placeholder);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(parent.findChild<UIActivityIndicatorView *>(QStringLiteral("activityView")), spinner);
    EXPECT_EQ(spinner->geometry(), QRect(140, 220, 37, 37));
    const QObjectList order = parent.children();
    // The spinner takes the placeholder's slot between the two labels in the parent's child order.
    EXPECT_LT(order.indexOf(below), order.indexOf(spinner));
    EXPECT_LT(order.indexOf(spinner), order.indexOf(above));
    EXPECT_EQ(parent.findChildren<QWidget *>().size(), 3);
}
