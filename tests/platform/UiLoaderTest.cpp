/*
 * Checks that a ViewController builds its view from a Designer .ui file found in the folder named
 * by KELVORA_RESOURCES. Child widgets are found by object name, image names in properties are read
 * from the images folder, and "action" properties call the controller's slots. Further tests check
 * that a missing .ui file still gives a 320 x 480 view, that UIImage::imageNamed reads the file
 * again on each call, and that aspect-fill scaling crops around the centre.
 */
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/ViewController.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Creates a temporary resource folder with ui and images subfolders and points KELVORA_RESOURCES
// at it for the life of the object.
class ResourceFolder {
public:
    ResourceFolder()
    {
        QDir(dir.path()).mkpath("ui");
        QDir(dir.path()).mkpath("images");
        qputenv("KELVORA_RESOURCES", dir.path().toLocal8Bit());
    }
    ~ResourceFolder() { qputenv("KELVORA_RESOURCES", previous); }
    // A failed ASSERT here returns only from write, not from the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    // Members are initialised before the constructor body runs, so this holds the value from
    // before the qputenv in the constructor, ready for the destructor to restore.
    QByteArray previous = qgetenv("KELVORA_RESOURCES");
};

class Screen : public ViewController {
    Q_OBJECT
public:
    Screen() : ViewController("Screen") {}
    int pressed = 0;
    QObject *lastSender = nullptr;
    bool loaded = false;
    // Lets the test check that this hook ran by the time view() returned.
    void viewDidLoad() override { loaded = true; }
public slots:
    void backPressed() { ++pressed; }
    // Takes the sender, so the test can check that the clicked button itself is passed in.
    void favPressed(QObject *sender) { lastSender = sender; }
};

// A 320 x 480 root holding a label, two UIButtons and a UIImageView. The "action" entries are
// dynamic properties (stdset="0"), and the customwidgets section names the headers of the two
// custom classes.
const QByteArray kInterface = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Screen</class>
 <widget class="QWidget" name="Screen">
  <property name="geometry"><rect><x>0</x><y>0</y><width>320</width><height>480</height></rect></property>
  <widget class="QLabel" name="titleLable">
   <property name="geometry"><rect><x>10</x><y>5</y><width>200</width><height>30</height></rect></property>
   <property name="text"><string>标题</string></property>
  </widget>
  <widget class="UIButton" name="backButton">
   <property name="geometry"><rect><x>5</x><y>40</y><width>50</width><height>30</height></rect></property>
   <property name="backgroundImageName"><string>red.png</string></property>
   <property name="action" stdset="0"><string>backPressed</string></property>
  </widget>
  <widget class="UIButton" name="favButton">
   <property name="geometry"><rect><x>60</x><y>40</y><width>50</width><height>30</height></rect></property>
   <property name="action" stdset="0"><string>favPressed</string></property>
  </widget>
  <widget class="UIImageView" name="picture">
   <property name="geometry"><rect><x>0</x><y>100</y><width>20</width><height>20</height></rect></property>
   <property name="imageName"><string>red.png</string></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>UIButton</class><extends>QAbstractButton</extends><header>platform/uikit/UIButton.h</header></customwidget>
  <customwidget><class>UIImageView</class><extends>QWidget</extends><header>platform/uikit/UIImageView.h</header></customwidget>
 </customwidgets>
</ui>)";

} // namespace

TEST(UiLoaderTest, OutletsImagesAndActionsComeFromTheInterfaceFile)
{
    ResourceFolder resources;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Saved under images/, while the .ui file refers to it only by the bare name red.png.
    ASSERT_TRUE(red.save(resources.dir.filePath("images/red.png")));
    resources.write("ui/Screen.ui", kInterface);

    Screen screen;
    QWidget *view = screen.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(screen.loaded);
    EXPECT_EQ(view->size(), QSize(320, 480));
    ASSERT_NE(screen.outlet<QLabel>("titleLable"), nullptr);
    EXPECT_EQ(screen.outlet<QLabel>("titleLable")->text(), QStringLiteral("标题"));

    auto *back = screen.outlet<UIButton>("backButton");
    ASSERT_NE(back, nullptr);
    // backgroundImageName="red.png" is resolved to images/red.png, so the top-left pixel is red.
    EXPECT_EQ(back->backgroundImage().pixelColor(0, 0), QColor(Qt::red));
    back->click();
    back->click();
    // Two clicks give exactly two calls, so the action is connected once.
    EXPECT_EQ(screen.pressed, 2);

    auto *fav = screen.outlet<UIButton>("favButton");
    fav->click();
    EXPECT_EQ(screen.lastSender, fav) << "an action taking a sender gets the button";

    auto *picture = screen.outlet<UIImageView>("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->image().isNull());
}

TEST(UiLoaderTest, MissingInterfaceFileGivesAnEmptyScreenSizedView)
{
    ResourceFolder resources;
    // No ui/NoSuchScreen.ui exists, yet the view still gets the 320 x 480 size.
    ViewController screen("NoSuchScreen");
    EXPECT_EQ(screen.view()->size(), QSize(320, 480));
}

TEST(UIImageTest, NamedImagesAreReadAnewEachCall)
{
    ResourceFolder resources;
    // A name with no file gives a null image rather than a failure.
    EXPECT_TRUE(UIImage::imageNamed("missing.png").isNull());
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    img.save(resources.dir.filePath("images/x.png"));
    EXPECT_EQ(UIImage::imageNamed("x.png").pixelColor(0, 0), QColor(Qt::blue));
    img.fill(Qt::green);
    img.save(resources.dir.filePath("images/x.png"));
    // The file is rewritten between calls, and the new colour appears on the next call.
    EXPECT_EQ(UIImage::imageNamed("x.png").pixelColor(0, 0), QColor(Qt::green)) << "no cache";
}

TEST(UIImageTest, AspectFillKeepsTheCentre)
{
    // A 100 x 50 image, left half red and right half blue, into 50 x 50:
    // drawn 100 x 50 at x -25, so the left edge shows red and the right blue.
    QImage wide(100, 50, QImage::Format_ARGB32);
    {
        QPainter p(&wide);
        p.fillRect(0, 0, 50, 50, Qt::red);
        p.fillRect(50, 0, 50, 50, Qt::blue);
    }
    const QImage out = UIImage::imageByScalingAndCroppingForSize(wide, QSizeF(50, 50));
    ASSERT_EQ(out.size(), QSize(50, 50));
    // Output x maps to source x + 25: x 2 reads source 27 (red, below 50) and x 47 reads source 72
    // (blue).
    EXPECT_EQ(out.pixelColor(2, 25), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(47, 25), QColor(Qt::blue));
    // A tall one into a square: drawn 50 x 100 at y -25.
    QImage tall(50, 100, QImage::Format_ARGB32);
    {
        QPainter p(&tall);
        p.fillRect(0, 0, 50, 25, Qt::green);
        p.fillRect(0, 25, 50, 50, Qt::red);
        p.fillRect(0, 75, 50, 25, Qt::green);
    }
    const QImage square = UIImage::imageByScalingAndCroppingForSize(tall, QSizeF(50, 50));
    // Output y maps to source y + 25: y 1 reads 26 and y 48 reads 73, both inside the red band
    // from 25 to 75, so both green bands are cropped away.
    EXPECT_EQ(square.pixelColor(25, 1), QColor(Qt::red));
    EXPECT_EQ(square.pixelColor(25, 48), QColor(Qt::red));
}

#include "UiLoaderTest.moc"
