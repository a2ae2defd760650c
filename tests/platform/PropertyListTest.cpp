/*
 * Checks PropertyList::parse on XML property lists. It covers each value kind nested in a dict,
 * malformed input that gives an empty optional, and a nesting limit of 32 levels that is reported
 * through the optional error string.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

using platform::PropertyList;

TEST(PropertyListTest, ReadsNestedValuesOfEveryKind)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>URL_BASE</key><string>http://127.0.0.1:8080/api?sign=%@&amp;t=%@</string>
  <key>count</key><integer>42</integer>
  <key>ratio</key><real>1.5</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>list</key><array><string>a</string><integer>2</integer></array>
  <key>名字</key><string>福州</string>
</dict>
</plist>)";
    const auto value = PropertyList::parse(xml);
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    // The &amp; entity comes back as a plain ampersand, and the %@ markers are kept as written.
    EXPECT_EQ(map.value("URL_BASE").toString(), "http://127.0.0.1:8080/api?sign=%@&t=%@");
    EXPECT_EQ(map.value("count").toLongLong(), 42);
    EXPECT_DOUBLE_EQ(map.value("ratio").toDouble(), 1.5);
    EXPECT_TRUE(map.value("on").toBool());
    // Checking the type as well shows that false is read as a real Bool, since a missing key would
    // also turn into false.
    EXPECT_EQ(map.value("off").typeId(), QMetaType::Bool);
    EXPECT_FALSE(map.value("off").toBool());
    EXPECT_EQ(map.value("list").toList().size(), 2);
    // The non-ASCII key and value are read as UTF-8, the encoding the header declares.
    EXPECT_EQ(map.value(QStringLiteral("名字")).toString(), QStringLiteral("福州"));
}

TEST(PropertyListTest, MalformedInputGivesNoValue)
{
    // The cases are: empty input, a root that is not a plist, a key with no value, a value with no
    // key, and an integer that is not a number.
    for (const QByteArray &bad : {QByteArray(""), QByteArray("<html></html>"),
                                  QByteArray("<plist><dict><key>a</key></dict></plist>"),
                                  QByteArray("<plist><dict><string>x</string></dict></plist>"),
                                  QByteArray("<plist><integer>x</integer></plist>")})
        EXPECT_FALSE(PropertyList::parse(bad).has_value()) << bad.constData();
}

TEST(PropertyListTest, NestingIsRefusedPastItsLimitWithTheReason)
{
    const auto nested = [](const char *open, const char *close, int depth) {
        // Builds depth opening tags, a single integer, then depth closing tags. For example, depth
        // 2 with arrays gives <plist><array><array><integer>7</integer></array></array></plist>.
        return "<plist>" + QByteArray(open).repeated(depth) + "<integer>7</integer>" + QByteArray(close).repeated(depth) +
               "</plist>";
    };
    // Deep enough to overflow a stack read a level a call.
    for (const QByteArray &deep : {nested("<array>", "</array>", 60000), nested("<dict><key>k</key>", "</dict>", 60000),
                                   nested("<array>", "</array>", 33)}) {
        QString error;
        EXPECT_FALSE(PropertyList::parse(deep, &error).has_value());
        EXPECT_EQ(error, QStringLiteral("nested deeper than 32 levels at line 1"));
    }
    // The limit itself is read.
    auto value = PropertyList::parse(nested("<array>", "</array>", 32));
    ASSERT_TRUE(value.has_value());
    // Starting from the outer array, 31 steps reach the 32nd array, whose first element is the
    // integer 7.
    for (int level = 1; level < 32; ++level)
        *value = value->toList().value(0);
    EXPECT_EQ(value->toList().value(0).toLongLong(), 7);
}
