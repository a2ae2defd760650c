/*
 * Builds the row for one feedback record from the "RecommendCell" interface file, which holds a
 * layout for answered records and one for those still waiting. The cell class is registered with
 * the loader once, the file is loaded, and the layout matching the record's status is kept while
 * every other loaded object is deleted. fill then finds the cell's views by their "tag" property,
 * writes the record's texts and lets the content and answer labels grow. Each view below a grown
 * label moves down by that growth, and the cell grows by the total.
 */
#include "screens/RecommendCell.h"

#include "core/utils/UITools.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UILabelExt.h"
#include "platform/uikit/UiLoader.h"

#include <QLabel>

namespace {

// A time as the list shows it: the server's 14-digit form is written out,
// anything else is shown as it came.
QString timeText(const std::optional<QString> &time)
{
    const QString text = time.value_or(QString());
    // Only a 14-character value in yyyyMMddHHmmss is rewritten with dashes and colons; if that
    // conversion fails, or the length differs, the raw text is shown, and an absent time shows as
    // empty.
    if (text.size() == 14) {
        if (const auto formatted = UITools::fromFormat(QStringLiteral("yyyyMMddHHmmss"),
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"), text))
            return *formatted;
    }
    return text;
}

void moveDown(QWidget *view, int by)
{
    if (view)
        view->move(view->x(), view->y() + by);
}

// Sets the label's text and grows it to the text; returns the growth.
int setGrowing(QLabel *label, const QString &text)
{
    // A missing label reports no growth, so nothing below it moves.
    if (!label)
        return 0;
    // Style sheets set the fonts; the height is measured in the font drawn.
    label->ensurePolished();
    const int before = label->height();
    label->setText(text);
    platform::reSizeMake(label);
    // The growth is measured against the old height: for example, a label 20 high that becomes 56
    // reports 36, and a label that shrinks reports a negative value.
    return label->height() - before;
}

void setText(QWidget *view, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(view))
        label->setText(text);
}

} // namespace

RecommendCell::RecommendCell(QWidget *parent) : platform::UITableViewCell(QString(), parent) {}

QWidget *RecommendCell::viewWithTag(QWidget *root, int tag)
{
    // The first descendant whose tag property is set and matches is returned, or nullptr when none
    // does.
    for (QWidget *child : root->findChildren<QWidget *>())
        if (child->property("tag").isValid() && child->property("tag").toInt() == tag)
            return child;
    return nullptr;
}

RecommendCell *RecommendCell::cellWithRecommendEntity(const RecommendEntity &recommend)
{
    static const bool registered = [] {
        platform::UiLoader::registerClass(QStringLiteral("RecommendCell"),
                                          [](QWidget *parent) { return new RecommendCell(parent); });
        return true;
    }();
    Q_UNUSED(registered);

    QList<QWidget *> objects = platform::UiLoader::loadTopLevelObjects(QStringLiteral("RecommendCell"));
    const bool answered = recommend.status == RecommendStatusRespons;
    // An answered record takes the second-to-last object and a waiting one the last: with the two
    // layouts loaded, answered records get index 0 and waiting ones index 1. With a single object,
    // an answered record gets index -1 and no cell.
    const qsizetype at = objects.size() - (answered ? 2 : 1);
    RecommendCell *cell = at >= 0 ? qobject_cast<RecommendCell *>(objects.at(at)) : nullptr;
    if (cell)
        objects.removeAt(at);
    // Every loaded object except the chosen cell is deleted, including all of them when none fit.
    qDeleteAll(objects);
    if (!cell) {
        platform::Log::write(QStringLiteral("Unexpected object in NIB file !"));
        return nullptr;
    }
    cell->fill(recommend, answered);
    return cell;
}

void RecommendCell::fill(const RecommendEntity &recommend, bool answered)
{
    recommend_ = recommend;
    setSelectionStyle(SelectionStyleNone);

    // g1 is how much the content label grew; every view below it is moved down by g1.
    const int g1 = setGrowing(qobject_cast<QLabel *>(viewWithTag(this, kContentTag)),
                              recommend.opinion_content.value_or(QString()));

    QWidget *sender = viewWithTag(this, kSenderTag);
    setText(sender, QStringLiteral("我  %1").arg(timeText(recommend.submit_time)));
    moveDown(sender, g1);

    static const QStringList typeWords{QStringLiteral("[意见反馈]"), QStringLiteral("[投诉]"),
                                       QStringLiteral("[障碍申告]")};
    // Types 1 to 3 pick a word; any other value leaves the type view with the text from the
    // interface file.
    if (recommend.recommend_type >= 1 && recommend.recommend_type <= typeWords.size())
        setText(viewWithTag(this, kTypeTag), typeWords.at(recommend.recommend_type - 1));

    // A waiting record only has its waiting view moved down, and the cell grows by g1.
    if (!answered) {
        moveDown(viewWithTag(this, kWaitingTag), g1);
        resize(width(), height() + g1);
        return;
    }

    auto *answer = qobject_cast<QLabel *>(viewWithTag(this, kAnswerTag));
    QWidget *answerLine = viewWithTag(this, kAnswerLineTag);
    moveDown(answer, g1);
    moveDown(answerLine, g1);
    const int g2 = setGrowing(answer, recommend.respon_content.value_or(QString()));
    setText(answerLine, QStringLiteral("管理员  %1").arg(timeText(recommend.respon_time)));
    // The line under the answer moves twice: down by g1 for the content, then by g2 for the
    // answer's own growth.
    moveDown(answerLine, g2);
    // The answer's background follows the answer block.
    if (QWidget *box = findChild<QWidget *>(QStringLiteral("answerBox"))) {
        box->move(box->x(), box->y() + g1);
        box->resize(box->width(), box->height() + g2);
    }
    // For example, g1 of 18 and g2 of 30 make the cell 48 taller, matching the shifted answer
    // line.
    resize(width(), height() + g1 + g2);
}
