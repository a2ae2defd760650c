#pragma once

#include <QString>

namespace platform {

// The application's documents folder: where the settings file and the database
// files live. KELVORA_DOCUMENTS overrides it (tests, several clients side by side).
// The folder is created when missing.
QString documentsDirectory();

// The file name appended to the documents folder.
QString documentsPath(const QString &fileName);

} // namespace platform
