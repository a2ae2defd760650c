#pragma once

#include <QString>

#include <optional>

namespace platform::media {

// A time in milliseconds, or the null time (no value).
class VLCTime {
public:
    VLCTime() = default;
    explicit VLCTime(qint64 ms) : ms_(ms) {}

    static VLCTime nullTime() { return {}; }
    static VLCTime timeWithInt(qint64 ms) { return VLCTime(ms); }

    bool isNull() const { return !ms_.has_value(); }
    // 0 for the null time.
    qint64 intValue() const { return ms_.value_or(0); }
    // "--:--" for the null time; "mm:ss", or "h:mm:ss" from an hour on; a
    // leading "-" for a negative time.
    QString stringValue() const;

    bool operator==(const VLCTime &other) const { return ms_ == other.ms_; }

private:
    std::optional<qint64> ms_;
};

} // namespace platform::media
