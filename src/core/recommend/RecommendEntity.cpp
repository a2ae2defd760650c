/*
 * Creates new feedback items with unique request serials: "021", then the current time as
 * yyyyMMddHHmmss, then four drawn digits. newSerial repeats the draw until the store does not hold
 * that serial, up to kSerialDraws times. The digit source can be replaced through
 * setSerialDigitsSource. A mutex guards it, and drawDigits copies it under the lock and calls it
 * after releasing the lock.
 */
#include "core/recommend/RecommendEntity.h"

#include "core/recommend/RecommedHelper.h"
#include "core/utils/UITools.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &digitsMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<QString()> &digitsSource()
{
    static std::function<QString()> source;
    return source;
}

QString drawDigits()
{
    std::function<QString()> source;
    {
        QMutexLocker lock(&digitsMutex());
        source = digitsSource();
    }
    // An empty source falls back to UITools::getRandcode(4).
    return source ? source() : UITools::getRandcode(4);
}

// Ten thousand serials a second: a few draws always find a free one unless
// the store is full for that second, and then the last draw is taken.
constexpr int kSerialDraws = 100;

} // namespace

void RecommendEntity::setSerialDigitsSource(std::function<QString()> source)
{
    QMutexLocker lock(&digitsMutex());
    digitsSource() = std::move(source);
}

QString RecommendEntity::newSerial()
{
    QString serial;
    for (int draw = 0; draw < kSerialDraws; ++draw) {
        // The time is read again for each draw, so a draw after a second boundary starts a new set
        // of serials. With four digits the serial is 3 + 14 + 4 = 21 characters.
        serial = QStringLiteral("021") + UITools::myDate(QStringLiteral("yyyyMMddHHmmss"), 0) + drawDigits();
        // Each check opens the store. While the store cannot be read, the first draw is accepted.
        if (!RecommedHelper::hasRecommend(serial))
            break;
    }
    return serial;
}

RecommendEntity RecommendEntity::recommendWithMsg(const QString &msg, int type)
{
    RecommendEntity item;
    item.req_serial = newSerial();
    // New items start unanswered, so querNoResponsyRecommendFromDB picks them up once they are
    // stored.
    item.status = RecommendStatusNoRespons;
    item.opinion_content = msg;
    // Text fields are set to empty strings, not left unset.
    item.opinion_title = QString();
    item.seq_id = QString();
    item.prod_manager = QString();
    item.respon_content = QString();
    item.respon_time = QString();
    item.submit_time = UITools::myDate(QStringLiteral("yyyy-MM-dd HH:mm:ss"), 0);
    item.recommend_type = type;
    return item;
}
