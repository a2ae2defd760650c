/*
 * Drives HttpHelper against a local platform server fixture and checks both the parsed results and
 * what the server received. Each ServerTest case builds fresh HttpHelper objects, calls a query,
 * then inspects the helper's error field, the fixture's recorded requests through lastRequest,
 * requests and values, and the log through logLines. Fault modes set on the server make replies go
 * wrong in chosen ways. Some cases first change shared state that later calls read: the UITools
 * clock, CoreManager's video mode or current area, the URL table through writeTable, or the
 * HttpClient transfer timeout. Two plain tests check fillFormat and that the shipped URL table
 * holds every key the client sources name.
 */
#include "ServerFixture.h"

#include "core/manager/CoreManager.h"
#include "core/manager/HttpHelper.h"
#include "core/utils/UITools.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using Fault = standin::PlatformServer::Fault;

namespace {
// Expected texts from UITools::getErrorMsg: kUnreadable for an HTML reply, kRefused for a refused
// or numeric return code, kNoConnection for both a refused connection and a timeout.
const QString kRefused = QStringLiteral("服务器连接异常，请稍候再试!");
const QString kUnreadable = QStringLiteral("远程服务器交互失败，请稍候重试");
const QString kNoConnection = QStringLiteral("远程服务器无法连接，请确定您的网络是否正常");

// Gives an empty QString when no error is set, so a missing error and an error without text
// compare equal to QString().
QString message(const std::optional<platform::Error> &error)
{
    return error ? UITools::getErrorMsg(*error) : QString();
}
} // namespace

TEST_F(ServerTest, AreasProvincesAndCities)
{
    HttpHelper h;
    // The sample data holds six areas, two provinces and four areas with data; cities come back in
    // the server's order, so index 0 is 350100.
    EXPECT_EQ(h.queryAreas().size(), 6);
    const QList<Area> cities = h.queryCitysByProvicesCode(QStringLiteral("350000"));
    ASSERT_EQ(cities.size(), 2);
    EXPECT_EQ(cities[0].areaCode, QStringLiteral("350100"));
    EXPECT_EQ(cities[0].areaName, QStringLiteral("福州市"));
    EXPECT_EQ(cities[1].areaCode, QStringLiteral("350500"));
    EXPECT_EQ(h.queryProvinces().size(), 2);
    const QList<Area> withData = h.queryHaveDatasArea();
    ASSERT_EQ(withData.size(), 4);
    EXPECT_EQ(withData[0].count, 9);
    // Checked once after all four calls on the same helper.
    EXPECT_FALSE(h.error.has_value());
}

TEST_F(ServerTest, CameraListsByCityKindAndName)
{
    HttpHelper h;
    const QList<Varlo> all = h.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, std::nullopt);
    ASSERT_EQ(all.size(), 9);
    EXPECT_TRUE(all[0].puName->startsWith(QStringLiteral("福州")));
    // A typeCode of "1" narrows the nine cameras of the city to three, and the name filter narrows
    // them to one.
    EXPECT_EQ(h.queryVarloByCityCode(QStringLiteral("350100"), QStringLiteral("1"), std::nullopt).size(), 3);
    const QList<Varlo> named = h.queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, QStringLiteral("五一广场"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0].puName, QStringLiteral("福州五一广场"));
    EXPECT_FALSE(h.error.has_value());
}

TEST_F(ServerTest, ANameFilterWithDelimitersArrivesAsOneValue)
{
    HttpHelper h;
    // The type is an empty QString rather than std::nullopt, and it still arrives as an empty
    // typeCode parameter.
    h.queryVarloByCityCode(QStringLiteral("350100"), QString(), QStringLiteral("a&typeCode=2 b%20"));
    const auto r = lastRequest();
    EXPECT_EQ(r.count("typeCode"), 1);
    EXPECT_EQ(r.value("typeCode"), QString());
    EXPECT_EQ(r.value("name"), QStringLiteral("a&typeCode=2 b%20"));
    // Exactly three parameters arrive, so the "&typeCode=2" inside the name did not split off into
    // a second typeCode or a fourth parameter; the space and "%20" arrive unchanged too.
    EXPECT_EQ(r.query.size(), 3);
}

TEST_F(ServerTest, MemberLoginWithDelimitersInThePasswordNeverLogsIt)
{
    HttpHelper ok;
    EXPECT_TRUE(ok.authenticationByUserName(QStringLiteral("fzuser"), QStringLiteral("pass&word=1 2"),
                                            QStringLiteral("350100")));
    EXPECT_FALSE(ok.error.has_value());
    // The server receives the password with its '&', '=' and space intact, so it was encoded for
    // transport and decoded on arrival.
    EXPECT_EQ(lastRequest().value("password"), QStringLiteral("pass&word=1 2"));

    HttpHelper list;
    EXPECT_EQ(list.queryVarloListByUserName(QStringLiteral("fzuser"), QStringLiteral("pass&word=1 2"),
                                            QStringLiteral("350100")).size(), 3);

    HttpHelper wrong;
    EXPECT_FALSE(wrong.authenticationByUserName(QStringLiteral("fzuser"), QStringLiteral("nope"),
                                                QStringLiteral("350100")));
    EXPECT_EQ(message(wrong.error), QStringLiteral("用户名或密码错误"));

    const QStringList lines = logLines();
    // Three helpers made requests, so at least three lines containing "----|" name the user and at
    // least three show the password as six asterisks; neither the encoded form "pass%26word" nor
    // the wrong password may appear in any line.
    EXPECT_TRUE(lines.filter("----|").filter("userName=fzuser").size() >= 3);
    EXPECT_TRUE(lines.filter("password=******").size() >= 3);
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains("pass%26word")) << line.toStdString();
        EXPECT_FALSE(line.contains("nope")) << line.toStdString();
    }
}

TEST_F(ServerTest, SignatureWithAFixedClock)
{
    // A fixed clock makes the signed URL reproducible: the path carries a 32-digit signature, then
    // the clock's time as year, month, day, hour, minute and second digits, then the app segment;
    // the "%@" stays because loadUrlByKey does not fill arguments.
    UITools::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime); });
    HttpHelper h;
    const QString url = h.loadUrlByKey(QStringLiteral("URL_CITYS"));
    EXPECT_EQ(url, server.baseUrl()
                       + "/varlo/api/7177A0F65D8194F1DCE61698DA396E09/20260304050607/kelvora-demo"
                         "/area/citys?provinceCode=%@");
    // The built URL is logged between "==" markers.
    EXPECT_TRUE(logLines().contains("==" + url + "=="));
    // A query signed with the fixed time must still pass the server's signature check.
    EXPECT_EQ(h.queryCitysByProvicesCode(QStringLiteral("330000")).size(), 2);
    EXPECT_FALSE(h.error.has_value()) << message(h.error).toStdString();
    // With the real clock, two URLs built in the same second carry the same signature.
    EXPECT_EQ(HttpHelper().loadUrlByKey("URL_AREA"), HttpHelper().loadUrlByKey("URL_AREA"))
        << "two requests in the same second carry the same signature";
    UITools::setClock({});

    HttpHelper tampered;
    QString bad = tampered.loadUrlByKey(QStringLiteral("URL_AREA"));
    // Swapping the signature segment for another 32-character value must make the server refuse
    // the request; the helper then returns an empty list and reports the server's own message.
    bad.replace(QRegularExpression("/api/[0-9A-F]{32}/"), "/api/00000000000000000000000000000000/");
    EXPECT_TRUE(tampered.httpQuerylistByUrl<Area>(bad, "areas").isEmpty());
    EXPECT_EQ(message(tampered.error), QStringLiteral("签名验证失败"));
}

TEST_F(ServerTest, PlayAddressSendsSixteenValuesInOrder)
{
    Varlo camera = HttpHelper().queryVarloByCityCode(QStringLiteral("350500"), std::nullopt, std::nullopt).at(0);
    // Low definition makes the third value "2"; without this call the next test sees "3".
    CoreManager::setVideoHighMode(false);
    HttpHelper h;
    // The camera is taken by reference: the returned address is also written into its rtspAddr.
    const auto address = h.getRtspUrlByVarloId(camera, std::nullopt, std::nullopt, QStringLiteral("20260304050607089"),
                                               std::nullopt, QStringLiteral("0"));
    ASSERT_TRUE(address.has_value()) << message(h.error).toStdString();
    EXPECT_EQ(*address, "rtsp://127.0.0.1:8554/live/" + *camera.varloId);
    EXPECT_EQ(camera.rtspAddr, address);
    // Sixteen values in a fixed order; with a varloId the channel slot stays empty, the fifth and
    // sixth values equal the camera's city 350500 and its province, and the last is the table's
    // PLAYERVERSION.
    EXPECT_EQ(values(lastRequest()),
              (QStringList{*camera.varloId, "20260304050607089", "2", UITools::getImisi(), "350000", "350500", "0",
                           *camera.userId, "", "", "1", *camera.ptzlag, *camera.actionId, *camera.typeCode, "0",
                           "3.2.0"}));
}

TEST_F(ServerTest, PlayAddressByChannelWithCurrentAreaAndArguments)
{
    QList<Varlo> cameras = HttpHelper().queryVarloByCityCode(QStringLiteral("350100"), std::nullopt, std::nullopt);
    // A camera with no varloId is played by its puidAndChannelno instead.
    auto it = std::find_if(cameras.begin(), cameras.end(), [](const Varlo &v) { return !v.varloId; });
    ASSERT_NE(it, cameras.end()) << "the sample city has a camera known only by its channel";
    Varlo camera = *it;
    Area current;
    current.areaCode = "330400";
    current.parentCode = "330000";
    // Setting a current area replaces the fifth and sixth values with 330000 and 330400.
    CoreManager::addCurrentArea(current);
    QVariantMap table = server.urlTable();
    // Dropping PLAYERVERSION from the table makes the sixteenth value empty instead of failing the
    // call.
    table.remove("PLAYERVERSION");
    writeTable(table);

    HttpHelper h;
    const auto address = h.getRtspUrlByVarloId(camera, QStringLiteral("350100"), QStringLiteral("777"),
                                               QStringLiteral("r1"), QStringLiteral("2"), QStringLiteral("1"));
    ASSERT_TRUE(address.has_value()) << message(h.error).toStdString();
    EXPECT_EQ(*address, "rtsp://127.0.0.1:8554/live/" + *camera.puidAndChannelno);
    const QStringList sent = values(lastRequest());
    ASSERT_EQ(sent.size(), 16);
    // With no varloId the first value is empty and the channel goes into the ninth slot instead.
    EXPECT_EQ(sent[0], "");
    EXPECT_EQ(sent[2], "3") << "high definition until set otherwise";
    EXPECT_EQ(sent[4], "330000");
    EXPECT_EQ(sent[5], "330400");
    EXPECT_EQ(sent[6], "1");
    EXPECT_EQ(sent[8], *camera.puidAndChannelno);
    EXPECT_EQ(sent[9], "350100");
    EXPECT_EQ(sent[10], "2");
    EXPECT_EQ(sent[12], "777");
    EXPECT_EQ(sent[14], "1");
    EXPECT_EQ(sent[15], "") << "no player version in the table";
}

TEST_F(ServerTest, FailedPlayAddressLeavesTheCameraAlone)
{
    Varlo camera;
    camera.varloId = "999999";
    camera.rtspAddr = "rtsp://old";
    HttpHelper h;
    // An id the server does not know yields no address and the server's message as the error.
    EXPECT_FALSE(h.getRtspUrlByVarloId(camera, std::nullopt, std::nullopt, QStringLiteral("r"), std::nullopt,
                                       QStringLiteral("0")).has_value());
    EXPECT_EQ(message(h.error), QStringLiteral("监控点不存在或已下线"));
    // The camera's previous address survives a failed lookup.
    EXPECT_EQ(camera.rtspAddr, QStringLiteral("rtsp://old"));
}

TEST_F(ServerTest, EventsPagesVideosAndTheEventCamera)
{
    HttpHelper h;
    const QList<ActionInfo> banner = h.queryHomePageActionInfosByAreaCode(QStringLiteral("350100"), std::nullopt);
    ASSERT_EQ(banner.size(), 3);
    // Image URLs in replies are prefixed with the server's base URL.
    EXPECT_TRUE(banner[0].imgUrl->startsWith(server.baseUrl()));
    const QList<ActionInfo> recommended = h.queryRecommendActionInfosByAreaCode(QStringLiteral("350100"), QString());
    ASSERT_EQ(recommended.size(), 3);
    // The first two recommended events differ in isSingle, so both branches of the flag are
    // exercised.
    EXPECT_TRUE(recommended[0].isSingle());
    EXPECT_FALSE(recommended[1].isSingle());
    EXPECT_EQ(h.queryNormalActionInfosByAreaCode(QStringLiteral("330600"), QString()).size(), 4);

    const auto page = h.queryActionPageInfo(banner[0], banner[0].cityId);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->actionInfo, banner[0]);
    EXPECT_EQ(page->varlolist.size(), 4);
    const QList<VideoInfo> videos = h.queryVideosByActionId(banner[0].actionId);
    ASSERT_EQ(videos.size(), 2);
    EXPECT_TRUE(videos[0].rtsp->startsWith("rtsp://127.0.0.1:8554/live/video-"));

    // The event's camera is fetched with the request id "r9", and its rtspAddr is filled from the
    // reply.
    const auto camera = h.queryVarloFromActionInfo(recommended[0], QStringLiteral("u1"), QStringLiteral("r9"));
    ASSERT_TRUE(camera.has_value());
    EXPECT_TRUE(camera->rtspAddr->startsWith("rtsp://127.0.0.1:8554/live/"));
    // Eight values: the action id, the request id, the default quality "3", the device id, the
    // province and city of the event, "0" and an empty last value.
    EXPECT_EQ(values(lastRequest()), (QStringList{*recommended[0].actionId, "r9", "3", UITools::getImisi(), "350000",
                                                  "350100", "0", ""}));
    EXPECT_FALSE(h.error.has_value());

    const auto version = HttpHelper().versionCheck();
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->nversion, QStringLiteral("12"));
    // fontMemo turns the memo's separators into line breaks.
    EXPECT_TRUE(version->fontMemo()->contains('\n'));
}

TEST_F(ServerTest, PlayReportIsSentWithoutWaitingInMilliseconds)
{
    // The reports carry the most recent timestamp id, so it is created first and read back for the
    // comparison.
    CoreManager::newTimeStampId();
    const QString requestId = *CoreManager::lastTimeStampId();
    Varlo camera;
    camera.varloId = "10001";
    // Play time is given in seconds and sent in milliseconds: 12 becomes "12000", and 3000000.5
    // becomes "3000000500", which does not fit in 32 bits; a missing error message is sent as an
    // empty value.
    HttpHelper().playCallback(camera, 12, "0", "3", QStringLiteral("451 & 读取失败"));
    HttpHelper().playCallback(camera, 3000000.5, "1", "1", std::nullopt);
    // playCallback returns without waiting, so the test polls until the server has recorded both
    // reports.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.playReports().size() == 2; }));
    // The two reports race each other; tell them apart by their status.
    auto reports = server.playReports();
    if (reports[0].value("status") != "0")
        std::swap(reports[0], reports[1]);
    EXPECT_EQ(values(reports[0]), (QStringList{"10001", requestId, "0", "3", "12000", "451 & 读取失败"}));
    EXPECT_EQ(reports[1].value("playTime"), "3000000500") << "beyond 32 bits";
    EXPECT_EQ(reports[1].value("errorMsg"), "");
    // Play reports produce no "----|" log line.
    EXPECT_TRUE(logLines().filter("/varlo/playback").filter("----|").isEmpty()) << "the report is not logged";
}

TEST_F(ServerTest, RepliesThatGoWrong)
{
    const struct {
        Fault fault;
        QString listText;
        QString singleText;
    } cases[] = {
        {Fault::Html, kUnreadable, kUnreadable},
        {Fault::NumericReturnCode, kRefused, kRefused},
        {Fault::RefusedWithoutMsg, kRefused, kRefused},
        {Fault::EmptyPayload, QString(), QString()},
    };
    for (const auto &c : cases) {
        server.setFault(c.fault);
        HttpHelper list;
        EXPECT_TRUE(list.queryAreas().isEmpty());
        // Each fault fails a list query and a single-object query with the same text; an empty
        // payload fails both without any message text.
        EXPECT_EQ(message(list.error), c.listText) << int(c.fault);
        HttpHelper single;
        EXPECT_FALSE(single.versionCheck().has_value());
        EXPECT_EQ(message(single.error), c.singleText) << int(c.fault);
        if (!c.listText.isEmpty()) {
            // Reply faults that produce a message use domain "ERROR_MYTYPE" and code 1, unlike
            // transport failures, which use the URL error domain.
            EXPECT_EQ(list.error->domain, "ERROR_MYTYPE");
            EXPECT_EQ(list.error->code, 1);
        }
    }
}

TEST_F(ServerTest, CharsetsRedirectsGzipCookiesAndUserAgent)
{
    // A reply without a charset, one in GBK and one behind a redirect must all decode the same
    // province names.
    for (Fault fault : {Fault::NoCharset, Fault::GbkCharset, Fault::Redirect}) {
        server.setFault(fault);
        HttpHelper h;
        const QList<Area> provinces = h.queryProvinces();
        ASSERT_EQ(provinces.size(), 2) << int(fault) << message(h.error).toStdString();
        EXPECT_EQ(provinces[0].areaName, QStringLiteral("福建省")) << int(fault);
    }
    server.setFault(Fault::None);
    // Cleared so the next two requests are the only ones recorded.
    server.clearRequests();
    HttpHelper().queryProvinces();
    // Another thread shares the cookie store.
    QThread *worker = QThread::create([] { HttpHelper().queryProvinces(); });
    worker->start();
    ASSERT_TRUE(testsupport::waitUntil([worker] { return worker->isFinished(); }));
    delete worker;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].cookie, "JSESSIONID=standin-session");
    // The first request asks for gzip and sends the client's user agent.
    EXPECT_TRUE(requests[0].acceptEncoding.contains("gzip"));
    EXPECT_TRUE(requests[0].userAgent.startsWith("Kelvora 9 (")) << requests[0].userAgent.toStdString();
}

TEST_F(ServerTest, TransportFailuresAreUrlErrors)
{
    // Nothing listens on a stopped server's port.
    const int port = server.port();
    // The port is kept so the server can be restarted where the helpers' URLs still point.
    server.stop();
    HttpHelper refused;
    EXPECT_TRUE(refused.queryAreas().isEmpty());
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->domain, platform::kURLErrorDomain);
    EXPECT_EQ(refused.error->code, platform::URLErrorCannotConnectToHost);
    // A refused connection shows the same text as a timeout below.
    EXPECT_EQ(message(refused.error), kNoConnection);

    ASSERT_EQ(server.start(port), port);
    server.setFault(Fault::SlowDrip);
    // With a 150 ms transfer timeout, the pace set by setDrip(500, 2) ends in URLErrorTimedOut,
    // while setDrip(60, 8) below still succeeds.
    platform::HttpClient::setTransferTimeout(150);
    server.setDrip(500, 2);
    HttpHelper slow;
    EXPECT_TRUE(slow.queryAreas().isEmpty());
    ASSERT_TRUE(slow.error.has_value());
    EXPECT_EQ(slow.error->code, platform::URLErrorTimedOut);
    EXPECT_EQ(message(slow.error), kNoConnection);

    // Data that keeps moving is waited for, however long the whole takes.
    server.setDrip(60, 8);
    HttpHelper steady;
    EXPECT_EQ(steady.queryAreas().size(), 6) << message(steady.error).toStdString();
}

TEST_F(ServerTest, ABrokenUrlTableFailsWithoutARequest)
{
    QVariantMap table = server.urlTable();
    // One key is missing and another demands an argument its caller never supplies; both must fail
    // as URLErrorBadURL before anything is sent.
    table.remove("URL_AREA");
    table.insert("URL_PROVINCE", "/area/provinces?x=%@");
    writeTable(table);
    for (auto call : {+[](HttpHelper &h) { h.queryAreas(); }, +[](HttpHelper &h) { h.queryProvinces(); }}) {
        HttpHelper h;
        call(h);
        ASSERT_TRUE(h.error.has_value());
        EXPECT_EQ(h.error->domain, platform::kURLErrorDomain);
        EXPECT_EQ(h.error->code, platform::URLErrorBadURL);
    }
    // Neither broken entry reached the server.
    EXPECT_TRUE(server.requests().isEmpty());

    HttpHelper spaced;
    // A space in the URL is also rejected as URLErrorBadURL.
    EXPECT_TRUE(spaced.httpQuerylistByUrl<Area>(server.baseUrl() + "/a b", "areas").isEmpty());
    EXPECT_EQ(spaced.error->code, platform::URLErrorBadURL);
}

TEST(FillFormat, SubstitutesInOrderAndChecksTheCount)
{
    using V = HttpHelper::Value;
    // "%@" takes text and percent-encodes it, so the space becomes %20 and '&' becomes %26; "%d"
    // takes a 64-bit number, here one beyond 32 bits.
    EXPECT_EQ(HttpHelper::fillFormat("/a?x=%@&n=%d&y=%@", {V(QString("1 2")), V(qint64(5000000000)), V(QString("&"))}),
              QStringLiteral("/a?x=1%202&n=5000000000&y=%26"));
    // "%%" becomes one '%', and any other '%' sequence such as "%2F" is kept as written.
    EXPECT_EQ(HttpHelper::fillFormat("/a?p=100%%&q=%2F", {}), QStringLiteral("/a?p=100%&q=%2F"));
    // Too few values, too many values, or text where "%d" needs a number all give std::nullopt.
    EXPECT_EQ(HttpHelper::fillFormat("/a?x=%@", {}), std::nullopt);
    EXPECT_EQ(HttpHelper::fillFormat("/a", {V(QString("extra"))}), std::nullopt);
    EXPECT_EQ(HttpHelper::fillFormat("/a?n=%d", {V(QString("text"))}), std::nullopt);
    // Placeholders inside a value are encoded, not substituted again.
    EXPECT_EQ(HttpHelper::fillFormat("/a?x=%@", {V(QString("%@%d"))}), QStringLiteral("/a?x=%25%40%25d"));
}

// Every key the client's code looks up in the table is in the shipped one:
// the keys are read from the client's own sources, so a request added there
// without its entry fails here.
TEST(ShippedTable, HoldsEveryKeyTheClientLooksUp)
{
    // The variable is cleared so loadDictionary reads the shipped table.
    qunsetenv("KELVORA_SERVER_URL_TABLE");
    const QVariantMap shipped = HttpHelper::loadDictionary();
    // Matches quoted literals of the key forms the client uses and captures the key without its
    // quotes.
    const QRegularExpression key(QStringLiteral(
        "\"((?:URL|RECOMMEND)_[A-Z_]+|APP_KEY|APP_SECRET|PLAYERVERSION)\""));
    QSet<QString> used;
    QDirIterator files(QStringLiteral(KELVORA_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto &match : key.globalMatch(text))
            used.insert(match.captured(1));
    }
    // Guards against a scan that finds nothing, which would let the emptiness check below pass
    // without checking anything.
    for (const char *expected : {"URL_BASE", "URL_VARLO_PLAY", "RECOMMEND_URL", "RECOMMEND_REPEAT_URL"})
        ASSERT_TRUE(used.contains(QLatin1String(expected))) << expected << " not found in the sources";
    for (const QString &name : std::as_const(used))
        EXPECT_FALSE(shipped.value(name).toString().isEmpty()) << name.toStdString();
    // RECOMMEND_REPEAT_URL must keep a "%@" placeholder for its argument.
    EXPECT_TRUE(shipped.value("RECOMMEND_REPEAT_URL").toString().contains("%@"));
}

TEST_F(ServerTest, TheShippedTableNamesEveryRequestOfTheServer)
{
    qunsetenv("KELVORA_SERVER_URL_TABLE");
    const QVariantMap shipped = HttpHelper::loadDictionary();
    const QVariantMap served = server.urlTable();
    // Every key the server serves must be shipped with the same value, except the two that hold
    // the server's own address.
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        ASSERT_TRUE(shipped.contains(it.key())) << it.key().toStdString();
        // The entries that name the server's own address differ by port.
        if (it.key() != "URL_BASE" && it.key() != "DOWNLOAD_HOST") {
            EXPECT_EQ(shipped.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
}
