/*
 * Checks that a search bar forwards typing, the return key and cancel to its delegate, and that
 * UiLoader builds platform views from a .ui file by class name. The loader test writes an
 * interface file into a temporary resources directory, registers a factory for one class the file
 * names, and inspects the widgets it gets back.
 */
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UiLoader.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {
class Listener : public QObject, public UISearchBarDelegate {
public:
    // Each callback appends a kind prefix and the text, so the order and content of calls can be
    // compared as one list.
    QStringList events;
    void searchBarSearchButtonClicked(UISearchBar *bar) override { events << "search:" + bar->text(); }
    void searchBarCancelButtonClicked(UISearchBar *bar) override { events << "cancel:" + bar->text(); }
    void textDidChange(UISearchBar *, const QString &text) override { events << "text:" + text; }
};
} // namespace

TEST(SearchBarTest, SearchKeyAndCancelReachTheDelegate)
{
    Listener listener;
    UISearchBar bar;
    bar.setDelegate(&listener);
    bar.setShowsCancelButton(true);
    bar.show();
    bar.textField()->setFocus();
    // Each character goes in as its own key press carrying text. textDidChange therefore fires
    // once per character with the text so far.
    for (QChar c : QStringLiteral("东门")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(bar.textField(), &press);
    }
    // Return ends editing as a search, reported with the current text.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(bar.textField(), &ret);
    bar.tapCancelButton();
    // Cancel is reported with the typed text still present.
    EXPECT_EQ(listener.events, (QStringList{"text:东", "text:东门", "search:东门", "cancel:东门"}));
    bar.resignFirstResponder();
    EXPECT_FALSE(bar.isFirstResponder());
}

TEST(SearchBarTest, InterfaceFilesMakeThePlatformViewsByClassName)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("ui");
    // The old value is kept so it can be restored once the interface has loaded.
    const QByteArray previous = qgetenv("KELVORA_RESOURCES");
    qputenv("KELVORA_RESOURCES", dir.path().toLocal8Bit());
    QFile f(dir.filePath("ui/Views.ui"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Views</class>
 <widget class="QWidget" name="Views">
  <widget class="UISearchBar" name="searchBar"><property name="placeholder"><string>搜索</string></property></widget>
  <widget class="UITableView" name="tav_list"/>
  <widget class="UIPageControl" name="dots"/>
  <widget class="HomeMadeView" name="custom"/>
 </widget>
 <customwidgets>
  <customwidget><class>UISearchBar</class><extends>QWidget</extends></customwidget>
  <customwidget><class>UITableView</class><extends>QScrollArea</extends></customwidget>
  <customwidget><class>UIPageControl</class><extends>QWidget</extends></customwidget>
  <customwidget><class>HomeMadeView</class><extends>QWidget</extends></customwidget>
 </customwidgets>
</ui>)");
    f.close();
    // This factory builds the class the file declares only as a custom widget. The property proves
    // the factory, and not some fallback, made the widget.
    UiLoader::registerClass("HomeMadeView", [](QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setProperty("homeMade", true);
        return w;
    });
    // A null parent makes the returned root the caller's; the unique_ptr deletes it.
    std::unique_ptr<QWidget> root(UiLoader::loadInterface("Views", nullptr));
    // The environment is restored before any ASSERT can return early from the test.
    qputenv("KELVORA_RESOURCES", previous);
    ASSERT_TRUE(root);
    auto *bar = root->findChild<UISearchBar *>("searchBar");
    ASSERT_TRUE(bar);
    // The placeholder property written in the .ui file is applied to the created bar.
    EXPECT_EQ(bar->placeholder(), QStringLiteral("搜索"));
    // The checks use the namespace-qualified class names.
    EXPECT_TRUE(root->findChild<QWidget *>("tav_list")->inherits("platform::UITableView"));
    EXPECT_TRUE(root->findChild<QWidget *>("dots")->inherits("platform::UIPageControl"));
    EXPECT_TRUE(root->findChild<QWidget *>("custom")->property("homeMade").toBool());
}
