#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the user's feedback is about.
enum RecommendType {
    RecommendTypeOpinion = 1,
    RecommendTypeComplaint = 2,
    RecommendTypeFault = 3,
};

// Whether the operator has answered an item.
inline const QString RecommendStatusNoRespons = QStringLiteral("0");
inline const QString RecommendStatusRespons = QStringLiteral("1");

// One feedback item: the user's own (made by the form, kept in "recommend.db")
// or one answer of the feedback server to it.
struct RecommendEntity {
    using Text = std::optional<QString>;

    Text req_serial;      // "021" + yyyyMMddHHmmss + 4 random digits
    Text status;          // RecommendStatus
    Text seq_id;          // the server's id of an answer
    Text prod_manager;    // who answered; set only in answers
    Text opinion_title;
    Text opinion_content; // the user's text, or an answer's text
    Text submit_time;     // "yyyy-MM-dd HH:mm:ss"
    int recommend_type = 0;
    Text respon_content;
    Text respon_time;

    // A new unanswered item of the user's, sent now.
    static RecommendEntity recommendWithMsg(const QString &msg, int type);

    // Whether this is an answer: someone is named as having given it.
    bool _isRespons() const { return prod_manager && !prod_manager->isEmpty(); }

    // A serial for an item made now. A serial already in the store is drawn
    // again, so a new item never replaces a stored one.
    static QString newSerial();

    // Where the four random digits come from (tests pin them); empty restores
    // the real draw.
    static void setSerialDigitsSource(std::function<QString()> source);

    bool operator==(const RecommendEntity &) const = default;
};
