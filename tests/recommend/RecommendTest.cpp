// The feedback store in a real "recommend.db" and its round trips with the
// stand-in feedback server on a local port.
#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "core/utils/UITools.h"
#include "feedback/FeedbackServer.h"
#include "platform/foundation/Log.h"
#include "support/TempDocuments.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <SQLiteCpp/Database.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using Fault = standin::FeedbackServer::Fault;
using Items = RecommedHelper::Items;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 20, 30));

RecommendEntity item(const QString &serial, const QString &time, const QString &text = QStringLiteral("路灯坏了"))
{
    // Builds an unanswered opinion in the shape the store hands it back. Every optional text holds
    // an empty QString rather than being unset, so the entity compares equal to a row read from
    // the store, which keeps unset texts as empty ones. Only the serial, the submit time and the
    // content vary between calls.
    RecommendEntity e;
    e.req_serial = serial;
    e.status = RecommendStatusNoRespons;
    e.seq_id = QString();
    e.prod_manager = QString();
    e.opinion_title = QString();
    e.opinion_content = text;
    e.submit_time = time;
    e.recommend_type = RecommendTypeOpinion;
    e.respon_content = QString();
    e.respon_time = QString();
    return e;
}

QStringList serials(const std::optional<Items> &items)
{
    // Flattens a query result into its serials, in order. A missing list and an empty one both
    // give an empty list, so tests that must tell them apart check the optional first. An unset
    // serial shows as "<unset>", so in a failure message it cannot pass for an empty one.
    QStringList list;
    for (const RecommendEntity &e : items.value_or(Items{}))
        list << e.req_serial.value_or(QStringLiteral("<unset>"));
    return list;
}

// Each test gets its own documents directory from DocumentsTest, where recommend.db is created,
// and its own FeedbackServer, which the helper's submit and poll URLs are pointed at.
class RecommendTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        // start(0) must give a positive result; otherwise SetUp stops before any test talks to a
        // server that is not there.
        ASSERT_GT(server.start(0), 0);
        pointUrlTableAt(server.submitUrl(), server.pollUrlFormat());
        // Every log line is kept in log, so tests can look for messages such as "Could not open
        // db." or the poll's serial line.
        platform::Log::setWatcher([this](const QString &line) { log << line; });
    }
    void TearDown() override
    {
        // Undoes, with nullptr, every hook that SetUp or a test may install: the log watcher, the
        // URL table variable, the clock and the serial digit source. A fixed clock or scripted
        // draws from one test therefore never reach the next.
        platform::Log::setWatcher(nullptr);
        qunsetenv("KELVORA_SERVER_URL_TABLE");
        UITools::setClock(nullptr);
        RecommendEntity::setSerialDigitsSource(nullptr);
    }

    void pointUrlTableAt(const QString &submit, const QString &poll)
    {
        // Writes a property list whose RECOMMEND_URL is the submit URL and RECOMMEND_REPEAT_URL
        // the poll format, then names that file in the environment so the helper reads its server
        // URLs from it. The file is truncated first, so a second call replaces the table.
        const QString path = documents.filePath(QStringLiteral("ServerUrl.plist"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<plist version=\"1.0\"><dict>"
                                  "<key>RECOMMEND_URL</key><string>%1</string>"
                                  "<key>RECOMMEND_REPEAT_URL</key><string>%2</string>"
                                  "</dict></plist>\n")
                       .arg(submit, poll)
                       .toUtf8());
        qputenv("KELVORA_SERVER_URL_TABLE", path.toUtf8());
    }

    void storeThree()
    {
        // Stores S3, S1 and S2 in that order, with submit times one second apart in serial order.
        // A read that returns S1, S2, S3 therefore shows the store sorts rather than keeping
        // insertion order. A refused insert ends only this helper; the calling test goes on.
        ASSERT_TRUE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S3"), QStringLiteral("2026-12-14 09:00:03"))));
        ASSERT_TRUE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"))));
        ASSERT_TRUE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S2"), QStringLiteral("2026-12-14 09:00:02"))));
    }

    standin::FeedbackServer server;
    QStringList log;
};

TEST_F(RecommendTest, ANewItemIsUnansweredAndStampedNow)
{
    // With both the clock and the digit source fixed, recommendWithMsg gives a fully predictable
    // entity.
    UITools::setClock([] { return kNow; });
    RecommendEntity::setSerialDigitsSource([] { return QStringLiteral("0421"); });
    const RecommendEntity e = RecommendEntity::recommendWithMsg(QStringLiteral("路灯坏了"), RecommendTypeFault);
    // The expected serial is the three characters 021, then the fixed clock as fourteen digits
    // from year down to second, then the drawn 0421.
    EXPECT_EQ(e.req_serial, QStringLiteral("021202612141020300421"));
    // "0" is the unanswered status, the same one item() sets through RecommendStatusNoRespons.
    EXPECT_EQ(e.status, QStringLiteral("0"));
    EXPECT_EQ(e.opinion_content, QStringLiteral("路灯坏了"));
    EXPECT_EQ(e.submit_time, QStringLiteral("2026-12-14 10:20:30"));
    // RecommendTypeFault is kept as the number 3 in recommend_type.
    EXPECT_EQ(e.recommend_type, 3);
    for (const auto &text : {e.opinion_title, e.seq_id, e.prod_manager, e.respon_content, e.respon_time})
        EXPECT_EQ(text, QString());
    EXPECT_FALSE(e._isRespons());

    // The real draw: four decimal digits.
    RecommendEntity::setSerialDigitsSource(nullptr);
    // With the source reset the real draw runs, so only the prefix set by the clock is checked,
    // followed by any four decimal digits.
    const QString serial = *RecommendEntity::recommendWithMsg(QString(), RecommendTypeOpinion).req_serial;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^02120261214102030\\d{4}$")).match(serial).hasMatch()) << serial.toStdString();
}

TEST_F(RecommendTest, ASerialAlreadyStoredIsDrawnAgain)
{
    UITools::setClock([] { return kNow; });
    // Draws are taken from the front. The second item needs both remaining draws: 1111 is already
    // stored, so it draws again and gets 2222.
    QStringList draws{QStringLiteral("1111"), QStringLiteral("1111"), QStringLiteral("2222")};
    RecommendEntity::setSerialDigitsSource([&] { return draws.takeFirst(); });

    const RecommendEntity first = RecommendEntity::recommendWithMsg(QStringLiteral("一"), RecommendTypeOpinion);
    // The first item must be stored before the second is made, since the repeated draw is only
    // caught against what the store already holds.
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(first));
    const RecommendEntity second = RecommendEntity::recommendWithMsg(QStringLiteral("二"), RecommendTypeOpinion);
    EXPECT_EQ(first.req_serial, QStringLiteral("021202612141020301111"));
    EXPECT_EQ(second.req_serial, QStringLiteral("021202612141020302222"));
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(second));
    // Two rows show that the second serial did not overwrite the first.
    EXPECT_EQ(RecommedHelper::queryRecommendFromDB()->size(), 2);
}

TEST_F(RecommendTest, TheStoreKeepsOneRowPerSerialOldestFirst)
{
    // Before anything is stored both lists are empty, not missing.
    ASSERT_TRUE(RecommedHelper::queryRecommendFromDB());
    // A present but empty optional means the store opened and had no rows; nullopt is kept for a
    // store that cannot be read.
    EXPECT_TRUE(RecommedHelper::queryRecommendFromDB()->isEmpty());
    EXPECT_TRUE(RecommedHelper::querNoResponsyRecommendFromDB()->isEmpty());

    storeThree();
    EXPECT_EQ(serials(RecommedHelper::queryRecommendFromDB()), (QStringList{"S1", "S2", "S3"}));

    // Same serial and submit time as the stored S2, so writing it replaces that row instead of
    // adding a fourth.
    RecommendEntity answered = item(QStringLiteral("S2"), QStringLiteral("2026-12-14 09:00:02"), QStringLiteral("新"));
    answered.status = RecommendStatusRespons;
    answered.respon_content = QStringLiteral("已修复");
    answered.respon_time = QStringLiteral("2026-12-15 08:00:00");
    answered.recommend_type = RecommendTypeComplaint;
    answered.seq_id = std::nullopt; // an unset text is kept as an empty one
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(answered));

    const auto all = RecommedHelper::queryRecommendFromDB();
    ASSERT_EQ(serials(all), (QStringList{"S1", "S2", "S3"}));
    // The row read back equals what was written, except that the unset seq_id comes back as an
    // empty text.
    RecommendEntity expected = answered;
    expected.seq_id = QString();
    // S2 keeps index 1 because its submit time did not change.
    EXPECT_EQ(all->at(1), expected);
    // The unanswered list filters on status, so the replaced S2 drops out of it.
    EXPECT_EQ(serials(RecommedHelper::querNoResponsyRecommendFromDB()), (QStringList{"S1", "S3"}));

    // The file is the one other tools expect, with the table as written.
    SQLite::Database raw(QFile::encodeName(documents.filePath(QStringLiteral("recommend.db"))).toStdString());
    // Opens the file by path, apart from the helper, to check its name, the table name and the row
    // count.
    EXPECT_EQ(raw.execAndGet("select count(*) from recommend").getInt(), 3);
    // recommend_type is stored with SQLite's integer type, not as text.
    EXPECT_EQ(raw.execAndGet("select typeof(recommend_type) from recommend where req_serial='S2'").getString(), "integer");
}

TEST_F(RecommendTest, AFailedWriteLeavesTheStoredItem)
{
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"))));
    {
        SQLite::Database raw(QFile::encodeName(documents.filePath(QStringLiteral("recommend.db"))).toStdString(),
                             SQLite::OPEN_READWRITE);
        // The trigger aborts every insert into recommend, so writing the replacement S1 must fail.
        raw.exec("create trigger refuse before insert on recommend begin select raise(abort, 'refused'); end");
    }
    EXPECT_FALSE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"), QStringLiteral("新"))));
    const auto all = RecommedHelper::queryRecommendFromDB();
    // The refused replacement leaves the old S1 row and its content in place rather than a missing
    // row.
    ASSERT_EQ(serials(all), QStringList{"S1"});
    EXPECT_EQ(all->at(0).opinion_content, QStringLiteral("路灯坏了"));
}

TEST_F(RecommendTest, AStoreThatCannotBeOpenedReadsAsNothing)
{
    // A directory with the database's name makes every open fail.
    ASSERT_TRUE(QDir(documents.path()).mkdir(QStringLiteral("recommend.db")));
    EXPECT_FALSE(RecommedHelper::addRecommendToDB(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"))));
    // Unlike an empty store, a store that cannot be opened reads as nullopt from both queries.
    EXPECT_FALSE(RecommedHelper::queryRecommendFromDB());
    EXPECT_FALSE(RecommedHelper::querNoResponsyRecommendFromDB());
    EXPECT_TRUE(log.contains(QStringLiteral("Could not open db.")));

    std::optional<platform::Error> error;
    // The full load reports storeError through its out parameter and polls nothing, since no item
    // could be listed.
    EXPECT_FALSE(RecommedHelper::queryRecommendALL(&error));
    EXPECT_EQ(error, RecommedHelper::storeError());
    EXPECT_TRUE(server.polledSerials().isEmpty());
}

// Locked by another program past the wait, or damaged: the list load fails
// with the store's error (never an empty list), asks the server nothing and
// leaves the file as it was.
TEST_F(RecommendTest, AStoreThatCannotBeReadFailsTheLoadAndIsLeftAlone)
{
    const QString path = documents.filePath(QStringLiteral("recommend.db"));
    // A file that starts with the database header text but goes on with 4096 filler bytes, so it
    // looks like a database file yet cannot be read as one.
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(4096, '\x5a');
    const struct {
        const char *what;
        std::function<std::shared_ptr<void>()> spoil;  // holds the spoiling until released
    } cases[] = {
        {"locked",
         [&]() -> std::shared_ptr<void> {
             // A second connection begins an exclusive transaction and keeps it for as long as the
             // returned pointer lives. spoiled holds that pointer to the end of the iteration.
             auto holder = std::make_shared<SQLite::Database>(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
             holder->exec("begin exclusive");
             return holder;
         }},
        {"damaged",
         [&]() -> std::shared_ptr<void> {
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(damaged);
             // Nothing needs holding: the damage stays in the file.
             return nullptr;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh file holding the three stored items, so neither case is
        // spoiled by the other.
        QFile::remove(path);
        storeThree();
        const std::shared_ptr<void> spoiled = c.spoil();
        // The bytes are read after spoiling, so the comparison at the end shows the failed load
        // wrote nothing.
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();

        std::optional<platform::Error> error;
        EXPECT_FALSE(RecommedHelper::queryRecommendALL(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, RecommedHelper::storeError());
        // The store error carries this user-facing text.
        EXPECT_EQ(UITools::getErrorMsg(*error), QStringLiteral("读取本机保存的反馈记录失败，请稍候重试"));
        EXPECT_TRUE(server.polledSerials().isEmpty());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
}

TEST_F(RecommendTest, SubmitsTheFormFieldsInOrder)
{
    RecommendEntity e = item(QStringLiteral("021202612141020300421"), QStringLiteral("2026-12-14 10:20:30"),
                             QStringLiteral("路灯 坏了 & 50%=亮"));
    e.recommend_type = RecommendTypeComplaint;
    std::optional<platform::Error> error;
    RecommedHelper::submitRecommendToServer(e, &error);
    EXPECT_FALSE(error);

    const auto received = server.submissions();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].contentType, QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // The fields arrive in exactly this order. The empty opinion_title is sent as an empty value
    // rather than left out, and the complaint type goes out as "02".
    const QList<QPair<QString, QString>> expected = {
        {"req_serial", "021202612141020300421"},
        {"opinion_title", ""},
        {"opinion_content", QStringLiteral("路灯 坏了 & 50%=亮")},
        {"opinion_type", "02"},
        {"submit_time", "2026-12-14 10:20:30"},
        {"client_type", "051"},
        {"req_type", "1"},
    };
    EXPECT_EQ(received[0].fields, expected);
    // Encoded: the text can neither split a field nor leave ASCII.
    for (const char c : received[0].body)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    // Seven fields joined need exactly six separators, so the text's own ampersand did not reach
    // the body raw.
    EXPECT_EQ(received[0].body.count('&'), 6);
}

TEST_F(RecommendTest, ASubmissionTheServerDidNotTakeIsAnError)
{
    // Every fault, from Refused through HttpError, must end in the same error.
    for (const Fault fault : {Fault::Refused, Fault::NumericCode, Fault::NoCode, Fault::Html, Fault::HttpError}) {
        SCOPED_TRACE(int(fault));
        server.setSubmitFault(fault);
        std::optional<platform::Error> error;
        RecommedHelper::submitRecommendToServer(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01")), &error);
        ASSERT_TRUE(error);
        // The whole error is compared: domain ERROR_MYERROR, code -1 and an empty remainder.
        EXPECT_EQ(*error, (platform::Error{QStringLiteral("ERROR_MYERROR"), -1, {}}));
    }
    // No faulted submission counts among those the server received.
    EXPECT_TRUE(server.submissions().isEmpty());

    // No server at all: the HTTP client's own error, unchanged.
    server.stop();
    // After stop nothing listens on the port, so the error comes from the HTTP client.
    std::optional<platform::Error> error;
    RecommedHelper::submitRecommendToServer(item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01")), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::kURLErrorDomain);
}

TEST_F(RecommendTest, APollReturnsTheAnswersAndTheServersStatus)
{
    RecommendEntity e = item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"));
    // Each answer row gives seq_id, prod_manager, opinion_title, opinion_content and submit_time
    // in that order, as the expected second entity below shows. "1" is the status the server
    // reports for S1.
    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{"7", "", "", QStringLiteral("处理中"), "2026-12-14 12:00:00"},
                       {"8", QStringLiteral("王经理"), QStringLiteral("回复"), QStringLiteral("已修复"), "2026-12-15 09:00:00"}});
    std::optional<platform::Error> error;
    const auto answers = RecommedHelper::queryRecommendFromServer(e, &error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->size(), 2);
    RecommendEntity second;
    second.seq_id = QStringLiteral("8");
    second.prod_manager = QStringLiteral("王经理");
    second.opinion_title = QStringLiteral("回复");
    second.opinion_content = QStringLiteral("已修复");
    second.submit_time = QStringLiteral("2026-12-15 09:00:00");
    EXPECT_EQ(answers->at(1), second);
    // The first answer has no prod_manager, so it does not count as a response.
    EXPECT_FALSE(answers->at(0)._isRespons());
    // The poll writes the server's status into the entity passed in, which is why e is not const.
    EXPECT_EQ(e.status, QStringLiteral("1"));
    EXPECT_TRUE(log.contains(QStringLiteral("recommendEntity.req_serial:S1")));

    // Nothing scripted: no answers yet.
    RecommendEntity other = item(QStringLiteral("S9"), QStringLiteral("2026-12-14 09:00:09"));
    // An unscripted serial gives a present, empty list and no error.
    EXPECT_EQ(RecommedHelper::queryRecommendFromServer(other, &error), Items{});
    EXPECT_FALSE(error);
    // polledSerials records every poll in order, one entry per call.
    EXPECT_EQ(server.polledSerials(), (QStringList{"S1", "S9"}));
}

// A server that answers in GBK (and says so) is read as the platform's
// replies are: by the character set its Content-Type names.
TEST_F(RecommendTest, RepliesAreDecodedByTheirNamedCharset)
{
    // Both the submission's reply and the poll's answers come back GBK-encoded.
    server.setGbkReplies(true);
    RecommendEntity e = item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"));
    std::optional<platform::Error> error;
    RecommedHelper::submitRecommendToServer(e, &error);
    EXPECT_FALSE(error) << "the server took the item";
    ASSERT_EQ(server.submissions().size(), 1);

    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{"8", QStringLiteral("王经理"), QStringLiteral("回复"), QStringLiteral("已修复"), "2026-12-15 09:00:00"}});
    const auto answers = RecommedHelper::queryRecommendFromServer(e, &error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->size(), 1);
    // The Chinese texts come back intact only if the reply was decoded as GBK.
    EXPECT_EQ(answers->at(0).prod_manager, QStringLiteral("王经理"));
    EXPECT_EQ(answers->at(0).opinion_content, QStringLiteral("已修复"));
}

TEST_F(RecommendTest, APollTheServerDoesNotAnswerIsAnError)
{
    for (const Fault fault : {Fault::Refused, Fault::NumericCode, Fault::Html, Fault::HttpError}) {
        SCOPED_TRACE(int(fault));
        server.setPollFault(fault);
        RecommendEntity e = item(QStringLiteral("S1"), QStringLiteral("2026-12-14 09:00:01"));
        std::optional<platform::Error> error;
        // A failed poll returns nullopt, not an empty list.
        EXPECT_FALSE(RecommedHelper::queryRecommendFromServer(e, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, QStringLiteral("ERROR_MYERROR"));
        EXPECT_EQ(error->code, -1);
        // The entity's status is left untouched when the poll fails.
        EXPECT_EQ(e.status, QStringLiteral("0"));
    }
}

TEST_F(RecommendTest, CollectingStoresTheFirstRealAnswerOfEachItem)
{
    storeThree();
    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{"1", QStringLiteral("客服"), "", QStringLiteral("已派人处理"), "2026-12-14 11:00:00"}});
    // Only answers without someone who gave them: not answered yet.
    server.setAnswers(QStringLiteral("S2"), QStringLiteral("1"), {{"2", "", "", QStringLiteral("收到"), "2026-12-14 11:30:00"}});
    server.setAnswers(QStringLiteral("S3"), QStringLiteral("1"),
                      {{"3", "", "", QStringLiteral("收到"), "2026-12-14 11:40:00"},
                       {"4", QStringLiteral("李工"), "", QStringLiteral("第一条"), "2026-12-14 12:00:00"},
                       {"5", QStringLiteral("王工"), "", QStringLiteral("第二条"), "2026-12-14 13:00:00"}});

    std::optional<platform::Error> error;
    // The full load reads the store, polls each unanswered item in stored order, and writes the
    // first answer that has a giver back into the item.
    const auto all = RecommedHelper::queryRecommendALL(&error);
    EXPECT_FALSE(error);
    ASSERT_EQ(serials(all), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(server.polledSerials(), (QStringList{"S1", "S2", "S3"}));

    // S1's one answer has a giver, so the item becomes "1" and takes that answer's text and time
    // while keeping its own content.
    EXPECT_EQ(all->at(0).status, QStringLiteral("1"));
    EXPECT_EQ(all->at(0).respon_content, QStringLiteral("已派人处理"));
    EXPECT_EQ(all->at(0).respon_time, QStringLiteral("2026-12-14 11:00:00"));
    EXPECT_EQ(all->at(0).opinion_content, QStringLiteral("路灯坏了"));
    // S2 stays exactly as stored even though the server reports status "1": only an answer with a
    // giver changes an item.
    EXPECT_EQ(all->at(1), item(QStringLiteral("S2"), QStringLiteral("2026-12-14 09:00:02")));
    // Of S3's answers, the giverless one is skipped and the first with a giver is taken, not the
    // later one.
    EXPECT_EQ(all->at(2).respon_content, QStringLiteral("第一条"));
    EXPECT_EQ(all->at(2).respon_time, QStringLiteral("2026-12-14 12:00:00"));

    // The next load asks only about the one still unanswered.
    RecommedHelper::queryRecommendALL(&error);
    // The answered S1 and S3 were saved back, so only S2 is polled again.
    EXPECT_EQ(server.polledSerials(), (QStringList{"S1", "S2", "S3", "S2"}));
}

TEST_F(RecommendTest, AFailedPollEndsTheAskingButNotTheList)
{
    storeThree();
    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{"1", QStringLiteral("客服"), "", QStringLiteral("已派人处理"), "2026-12-14 11:00:00"}});
    server.setAnswers(QStringLiteral("S3"), QStringLiteral("1"),
                      {{"3", QStringLiteral("客服"), "", QStringLiteral("好"), "2026-12-14 11:00:00"}});
    // Only the poll for S2 is refused; S1 and S3 are still scripted.
    server.setPollFault(Fault::Refused, QStringLiteral("S2"));

    std::optional<platform::Error> error;
    const auto all = RecommedHelper::queryRecommendALL(&error);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, RecommedHelper::myError());
    // The refused poll ends the asking, so S3 is never polled.
    EXPECT_EQ(server.polledSerials(), (QStringList{"S1", "S2"}));
    // The list still comes back whole: S1 carries its new answer and S3 its stored status.
    ASSERT_EQ(serials(all), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(all->at(0).status, QStringLiteral("1"));
    EXPECT_EQ(all->at(2).status, QStringLiteral("0"));

    // Without a server the HTTP client's error comes back, with the list.
    server.stop();
    // The out parameter is cleared so that the error checked next comes from this load alone.
    error.reset();
    EXPECT_EQ(serials(RecommedHelper::queryRecommendALL(&error)), (QStringList{"S1", "S2", "S3"}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::kURLErrorDomain);
}

TEST_F(RecommendTest, NothingStoredMeansNothingPolled)
{
    std::optional<platform::Error> error;
    // An empty store gives an empty list, with no error and no poll.
    EXPECT_EQ(RecommedHelper::queryRecommendALL(&error), Items{});
    EXPECT_FALSE(error);
    EXPECT_TRUE(server.polledSerials().isEmpty());
}

TEST_F(RecommendTest, TheFormsRoadFromSubmissionToAnswer)
{
    // Submitted, stored only once the server took it, answered by the operator.
    server.setAutoAnswer(true);
    // setAutoAnswer has the server answer what it receives, so the load after the store finds an
    // answer with text.
    const RecommendEntity e = RecommendEntity::recommendWithMsg(QStringLiteral("东街口的摄像头看不清"), RecommendTypeFault);
    std::optional<platform::Error> error;
    RecommedHelper::submitRecommendToServer(e, &error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(e));
    const auto all = RecommedHelper::queryRecommendALL(&error);
    EXPECT_FALSE(error);
    ASSERT_EQ(all->size(), 1);
    EXPECT_EQ(all->at(0).status, QStringLiteral("1"));
    EXPECT_FALSE(all->at(0).respon_content.value_or(QString()).isEmpty());
}

} // namespace
