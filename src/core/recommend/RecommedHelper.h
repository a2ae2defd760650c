#pragma once

#include "core/recommend/RecommendEntity.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>
#include <optional>

// The feedback store ("recommend.db" in the documents folder) and the client
// of the feedback server. Every call may run on any thread; each store
// operation opens the file, writes in one exclusive transaction or reads with
// one query, and closes it again. The server calls block the calling thread.
class RecommedHelper {
public:
    using Items = QList<RecommendEntity>;

    // The feedback store's file.
    static QString dbinit();

    // Stores the item in place of a stored one of the same serial. A write
    // that fails leaves the store as it was.
    static bool addRecommendToDB(const RecommendEntity &item);
    // All stored items, oldest first; nothing when the store cannot be read.
    static std::optional<Items> queryRecommendFromDB();
    // The stored items not answered yet, oldest first; nothing when the store
    // cannot be read.
    static std::optional<Items> querNoResponsyRecommendFromDB();
    // Whether an item of that serial is stored.
    static bool hasRecommend(const QString &serial);

    // Sends the item to the feedback server ("RECOMMEND_URL"). A failed
    // exchange leaves its error; a server that does not take the item leaves
    // "ERROR_MYERROR" -1.
    static void submitRecommendToServer(const RecommendEntity &item, std::optional<platform::Error> *error);

    // The server's answers to the item ("RECOMMEND_REPEAT_URL"), in the
    // server's order; sets the item's status to the one the server sends.
    // Nothing, and an error, when the server cannot be asked or does not answer.
    static std::optional<Items> queryRecommendFromServer(RecommendEntity &item, std::optional<platform::Error> *error);

    // Asks the server about every unanswered item, oldest first, stores the
    // answers found, and returns all stored items. The first failure ends the
    // asking and is handed over, with the stored items. A store that cannot
    // be read gives nothing and storeError(), whatever the server did: no
    // items is not the same as items that cannot be read.
    static std::optional<Items> queryRecommendALL(std::optional<platform::Error> *error);

    // The error of a feedback server that refused or answered unreadably.
    static platform::Error myError();
    // The error of a store that cannot be read (locked by another program past
    // the wait, or damaged), with the text the user is shown.
    static platform::Error storeError();
};
