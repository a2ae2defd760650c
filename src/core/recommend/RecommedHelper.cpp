/*
 * Keeps feedback items in the SQLite table "recommend" and talks to the feedback server. Writes go
 * through sqlitestore::write, which deletes and then inserts by serial; reads go through
 * queryItems, which maps each row with kItemColumns plus the integer recommend_type.
 * submitRecommendToServer posts one item as a form, and queryRecommendFromServer fetches the
 * answers to one serial. queryRecommendALL combines them: it reads the unanswered items, asks the
 * server about each, stores every one now answered, and then reads the whole store again. Server
 * replies count only when acceptedReply approves them.
 */
#include "core/recommend/RecommedHelper.h"

#include "core/manager/SqliteStore.h"

#include "core/utils/JsonTally.h"
#include "core/utils/FieldTable.h"
#include "core/utils/UITools.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/net/HttpClient.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {

using sqlitestore::columnText;

using Text = std::optional<QString>;

// The declared type of recommend_type contains "INT", so SQLite gives that column integer
// affinity; all other columns have text affinity.
const char *const SQL_CREATE_RECOMMEND =
    "create table if not exists recommend (req_serial text,status text,seq_id text,prod_manager text,"
    "opinion_title text,opinion_content text,submit_time text,recommend_type Interger,respon_content text,"
    "respon_time text)";
// Together with the insert, this gives one row per serial. Serial is not declared unique, so only
// this delete keeps it unique.
const char *const SQL_DEL_RECOMMEND = "delete from recommend where req_serial=?";
const char *const SQL_INSERT_RECOMMEND =
    "insert into recommend (req_serial,status,seq_id,prod_manager,opinion_title,opinion_content,submit_time,"
    "recommend_type,respon_content,respon_time) values (?,?,?,?,?,?,?,?,?,?) ";
const char *const SQL_QUERY_RECOMMEND =
    "select req_serial,status,seq_id,prod_manager,opinion_title,opinion_content,submit_time,recommend_type,"
    "respon_content,respon_time from recommend order by submit_time";
// Matches only rows whose status is exactly the text '0'.
const char *const SQL_QUERY_RECOMMEND_NORESPONS =
    "select req_serial,status,seq_id,prod_manager,opinion_title,opinion_content,submit_time,recommend_type,"
    "respon_content,respon_time from recommend where status='0' order by submit_time";
// The count is never more than 1 while every write goes through addRecommendToDB.
const char *const SQL_QUERY_RECOMMEND_SERIAL = "select count(*) from recommend where req_serial=?";

// A file locked by another writer is waited for this long before giving up.
constexpr int kBusyTimeoutMs = 5000;

std::unique_ptr<SQLite::Database> openDatabase()
{
    return sqlitestore::open(RecommedHelper::dbinit(), kBusyTimeoutMs);
}

// A null out pointer means the caller does not want the error, and it is dropped.
void fill(std::optional<platform::Error> *out, const platform::Error &error)
{
    if (out)
        *out = error;
}

// The text columns of a stored item.
const TextField<RecommendEntity> kItemColumns[] = {
    {"req_serial", &RecommendEntity::req_serial},         {"status", &RecommendEntity::status},
    {"seq_id", &RecommendEntity::seq_id},                 {"prod_manager", &RecommendEntity::prod_manager},
    {"opinion_title", &RecommendEntity::opinion_title},   {"opinion_content", &RecommendEntity::opinion_content},
    {"submit_time", &RecommendEntity::submit_time},       {"respon_content", &RecommendEntity::respon_content},
    {"respon_time", &RecommendEntity::respon_time},
};

// What the feedback server's answer to an item carries.
const TextField<RecommendEntity> kAnswerFields[] = {
    {"seq_id", &RecommendEntity::seq_id},
    {"prod_manager", &RecommendEntity::prod_manager},
    {"opinion_title", &RecommendEntity::opinion_title},
    {"opinion_content", &RecommendEntity::opinion_content},
    {"submit_time", &RecommendEntity::submit_time},
};

// Text columns go through columnText, so NULL becomes unset. A NULL recommend_type reads as 0, as
// SQLite's integer read of NULL gives.
RecommendEntity readItem(SQLite::Statement &statement)
{
    RecommendEntity item;
    readFields(item, kItemColumns, [&](const char *name) { return columnText(statement, name); });
    item.recommend_type = statement.getColumn("recommend_type").getInt();
    return item;
}

// Nothing means the store could not be opened or read; an empty list means it holds no items.
// Callers rely on the difference.
std::optional<RecommedHelper::Items> queryItems(const char *sql)
{
    const auto database = openDatabase();
    if (!database)
        return std::nullopt;
    try {
        // Only storing creates the table: before that the store is empty.
        if (!database->tableExists("recommend"))
            return RecommedHelper::Items{};
        // Rows come back in submit_time order; the values are text, so the order is by characters.
        // That matches time order for the fixed-width "yyyy-MM-dd HH:mm:ss" form.
        SQLite::Statement query(*database, sql);
        RecommedHelper::Items items;
        while (query.executeStep())
            items.append(readItem(query));
        return items;
    } catch (const std::exception &e) {
        platform::Log::write(QStringLiteral("The feedback store could not be read: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// The reply body as a JSON object whose "resp_code" is the text "0".
std::optional<QJsonObject> acceptedReply(const platform::HttpResponse &response)
{
    // Any status but 200, redirects included, is refused before the body is looked at.
    if (response.statusCode != 200)
        return std::nullopt;
    // Decoded as the platform's replies are: by the character set named, and
    // left unparsed when it holds more than any reply does.
    const QByteArray body = response.utf8Body();
    if (!tallyJson(body).withinReplyLimits())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue code = document.object().value(QLatin1String("resp_code"));
    // The code must be the JSON string "0": a numeric 0 or a missing key is refused.
    if (!code.isString() || code.toString() != QLatin1String("0"))
        return std::nullopt;
    return document.object();
}

QString serverUrl(const char *key)
{
    return platform::Bundle::serverUrlTable().value(QLatin1String(key)).toString();
}

} // namespace

// Gives only the path; the file is created when it is first opened.
QString RecommedHelper::dbinit()
{
    return platform::documentsPath(QStringLiteral("recommend.db"));
}

platform::Error RecommedHelper::myError()
{
    return platform::Error{QStringLiteral("ERROR_MYERROR"), -1, {}};
}

platform::Error RecommedHelper::storeError()
{
    // The code is 1 in the "ERROR_MYTYPE" domain, and userInfo carries the text shown to the user
    // under "ERROR_MESSAGE".
    platform::Error e{QStringLiteral("ERROR_MYTYPE"), 1, {}};
    e.userInfo.insert(QStringLiteral("ERROR_MESSAGE"), QStringLiteral("读取本机保存的反馈记录失败，请稍候重试"));
    return e;
}

bool RecommedHelper::addRecommendToDB(const RecommendEntity &item)
{
    return sqlitestore::write(dbinit(), kBusyTimeoutMs, QStringLiteral("A feedback item"), [&](SQLite::Database &database) {
        // The table is created inside the same transaction, so a failed first write leaves no
        // empty table behind.
        database.exec(SQL_CREATE_RECOMMEND);
        SQLite::Statement remove(database, SQL_DEL_RECOMMEND);
        // An unset serial binds as '' rather than NULL, so all serial-less items replace one
        // another.
        remove.bind(1, item.req_serial.value_or(QString()).toStdString());
        remove.exec();
        SQLite::Statement insert(database, SQL_INSERT_RECOMMEND);
        int index = 1;
        // The order must follow the insert's column list: these seven texts, then recommend_type
        // eighth, then the two response columns.
        for (const Text *text : {&item.req_serial, &item.status, &item.seq_id, &item.prod_manager,
                                 &item.opinion_title, &item.opinion_content, &item.submit_time}) {
            // Every unset text is stored as '', so rows written here never hold NULL text.
            insert.bind(index++, text->value_or(QString()).toStdString());
        }
        insert.bind(index++, item.recommend_type);
        insert.bind(index++, item.respon_content.value_or(QString()).toStdString());
        insert.bind(index++, item.respon_time.value_or(QString()).toStdString());
        insert.exec();
    });
}

std::optional<RecommedHelper::Items> RecommedHelper::queryRecommendFromDB()
{
    return queryItems(SQL_QUERY_RECOMMEND);
}

std::optional<RecommedHelper::Items> RecommedHelper::querNoResponsyRecommendFromDB()
{
    return queryItems(SQL_QUERY_RECOMMEND_NORESPONS);
}

// Every failure, an unreadable store included, reads as "not stored". newSerial then takes the
// serial it drew.
bool RecommedHelper::hasRecommend(const QString &serial)
{
    const auto database = openDatabase();
    if (!database)
        return false;
    try {
        if (!database->tableExists("recommend"))
            return false;
        SQLite::Statement query(*database, SQL_QUERY_RECOMMEND_SERIAL);
        query.bind(1, serial.toStdString());
        // With no row stepped or a count of 0 the answer is false.
        return query.executeStep() && query.getColumn(0).getInt() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

void RecommedHelper::submitRecommendToServer(const RecommendEntity &item, std::optional<platform::Error> *error)
{
    // opinion_type is the type with a "0" in front: type 3 is sent as "03" and type 12 as "012".
    const QList<std::pair<QString, QString>> fields = {
        {QStringLiteral("req_serial"), item.req_serial.value_or(QString())},
        {QStringLiteral("opinion_title"), item.opinion_title.value_or(QString())},
        {QStringLiteral("opinion_content"), item.opinion_content.value_or(QString())},
        {QStringLiteral("opinion_type"), QStringLiteral("0%1").arg(item.recommend_type)},
        {QStringLiteral("submit_time"), item.submit_time.value_or(QString())},
        {QStringLiteral("client_type"), QStringLiteral("051")},
        {QStringLiteral("req_type"), QStringLiteral("1")},
    };
    // postForm blocks until the exchange ends. A missing URL key is not checked here.
    const platform::HttpResponse response = platform::HttpClient::postForm(serverUrl("RECOMMEND_URL"), fields);
    // A transport error is passed on unchanged and takes precedence over the reply check.
    if (response.error) {
        fill(error, *response.error);
        return;
    }
    // Anything but an accepted item, a failing HTTP status included, means the
    // server does not have it: the caller must not keep it as sent.
    if (!acceptedReply(response))
        fill(error, myError());
}

std::optional<RecommedHelper::Items> RecommedHelper::queryRecommendFromServer(RecommendEntity &item,
                                                                             std::optional<platform::Error> *error)
{
    const QString serial = item.req_serial.value_or(QString());
    platform::Log::write(QStringLiteral("recommendEntity.req_serial:%1").arg(serial));
    QString url = serverUrl("RECOMMEND_REPEAT_URL");
    // Every "%@" in the configured URL is replaced with the encoded serial.
    url.replace(QLatin1String("%@"), UITools::getQueryUtfString(serial));

    const platform::HttpResponse response = platform::HttpClient::get(url);
    if (response.error) {
        fill(error, *response.error);
        return std::nullopt;
    }
    const std::optional<QJsonObject> reply = acceptedReply(response);
    if (!reply) {
        fill(error, myError());
        return std::nullopt;
    }

    // The status is changed only on the caller's item; nothing is stored here.
    item.status = textOrNumber(reply->value(QLatin1String("status")));
    Items answers;
    // A "datas" that is not an array reads as empty, giving no answers. An element that is not an
    // object is read as an empty object but still added.
    for (const QJsonValue &element : reply->value(QLatin1String("datas")).toArray()) {
        RecommendEntity answer;
        readReplyFields(answer, kAnswerFields, element.toObject());
        answers.append(answer);
    }
    return answers;
}

std::optional<RecommedHelper::Items> RecommedHelper::queryRecommendALL(std::optional<platform::Error> *error)
{
    // Only items whose status is '0' are asked about.
    const std::optional<Items> unanswered = querNoResponsyRecommendFromDB();
    // Once the store has failed, reading it again would only wait out the
    // busy time a second time.
    if (!unanswered) {
        fill(error, storeError());
        return std::nullopt;
    }
    // Each item is a copy. The server's status and the answer change only that copy, and they
    // reach the store only when an answer is found.
    for (RecommendEntity item : *unanswered) {
        std::optional<platform::Error> failure;
        const std::optional<Items> answers = queryRecommendFromServer(item, &failure);
        if (failure) {
            fill(error, *failure);
            // Items already updated stay stored, and the final read still runs, so the caller gets
            // the error with the items.
            break;
        }
        for (const RecommendEntity &answer : answers.value_or(Items{})) {
            // Only the first answer that passes _isRespons is used; the rest are ignored.
            if (!answer._isRespons())
                continue;
            item.status = RecommendStatusRespons;
            item.respon_content = answer.opinion_content;
            item.respon_time = answer.submit_time;
            addRecommendToDB(item);
            break;
        }
    }
    // A fresh read, so items answered just now come back with their response.
    std::optional<Items> all = queryRecommendFromDB();
    if (!all)
        fill(error, storeError());
    return all;
}
