/*
 * Builds banner pages from an optional event list. Each page index selects an event; out-of-range
 * indexes and a missing list give no picture, no title or no event. A tap is resolved back to its
 * event through the button's tag.
 */
#include "screens/EventBanner.h"

#include "platform/uikit/ImageLoader.h"
#include "screens/MYUIButton.h"

namespace eventbanner {

MYUIButton *item(const std::optional<QList<ActionInfo>> &events, int index, const QRect &frame)
{
    auto *button = new MYUIButton;
    button->setGeometry(frame);
    button->tag = index;
    // The button is always returned with its tag set; only an in-range index starts a picture
    // load.
    if (events && index >= 0 && index < events->size())
        platform::ImageLoader::shared().setImage(button, QUrl(events->at(index).imgUrl.value_or(QString())));
    return button;
}

std::optional<QString> title(const std::optional<QList<ActionInfo>> &events, int page)
{
    if (!events || page < 0 || page >= events->size())
        return std::nullopt;
    return events->at(page).actionName;
}

std::optional<ActionInfo> tapped(const std::optional<QList<ActionInfo>> &events, QObject *sender)
{
    // Any sender that is not a MYUIButton, or whose tag falls outside the list, yields nullopt.
    auto *button = qobject_cast<MYUIButton *>(sender);
    if (!button || !events || button->tag < 0 || button->tag >= events->size())
        return std::nullopt;
    return events->at(button->tag);
}

} // namespace eventbanner
