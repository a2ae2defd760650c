#pragma once

#include "core/recommend/RecommendEntity.h"
#include "platform/uikit/UITableViewCell.h"

// A row of the user's feedback list: the text, the time it was sent and its
// type, and once answered the operator's answer with its time. The interface
// file "RecommendCell" holds both layouts; their views are found by tag.
class RecommendCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    explicit RecommendCell(QWidget *parent = nullptr);

    // A new row for the record, filled and grown to its texts; nullptr (with
    // the reason in the log) when the interface file lacks the two layouts.
    static RecommendCell *cellWithRecommendEntity(const RecommendEntity &recommend);

    const RecommendEntity &recommend() const { return recommend_; }

    // The view under root whose "tag" property is the tag, if any.
    static QWidget *viewWithTag(QWidget *root, int tag);

    static constexpr int kContentTag = 111;
    static constexpr int kSenderTag = 222;
    static constexpr int kWaitingTag = 333;
    static constexpr int kTypeTag = 444;
    static constexpr int kAnswerTag = 555;
    static constexpr int kAnswerLineTag = 666;

private:
    void fill(const RecommendEntity &recommend, bool answered);

    RecommendEntity recommend_;
};
