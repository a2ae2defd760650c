#pragma once

#include "core/entity/Version.h"

#include <QString>
#include <functional>
#include <optional>

// The update offer the home and about screens make from the server's version
// record, and the rules that decide it.
namespace VersionPrompt {

// The client's own build number, which the server's versions are compared with.
constexpr int kClientBuildNumber = 9;

// The leading integer of a text, as the phone's intValue reads it: blanks, an
// optional sign and digits; 0 when there are none.
int leadingInt(const std::optional<QString> &text);

// The record names a build newer than this one.
bool isNewer(const Version &version);

// Shows "升级提醒" with "是" and "否". "是" hands the download page to the
// system; "否" ends the client when the update is forced (10 or more), else
// runs `declined`. When the system cannot open the page, the user is told
// its address and then it goes on as "否". `answered` runs after either answer.
void offerUpdate(const Version &version, std::function<void()> declined, std::function<void()> answered = {});

} // namespace VersionPrompt
