#pragma once

#include <QByteArray>

namespace platform {

// What a vCard record must be before the card library sees it. The library
// forgives anything, at a cost: for a line it cannot read it prints a
// warning holding the rest of the card, so a card of many such lines costs
// time and output that grow with the square of its size (a megabyte of
// printable junk took 6.6 s and wrote 1.25 GB to stderr, four took 88 s).
namespace vcard {

// The largest record handed to the library: a card with a large photo is
// some hundreds of kilobytes.
constexpr qsizetype kMaxCardBytes = 1024 * 1024;
// How long one read of cards may hand cards to the library; the cards after
// are skipped (and said so in the log). A card within the bounds above takes
// milliseconds.
constexpr int kReadBudgetMs = 5000;

enum class Verdict { Card, TooLarge, NotText, NotCardLines };

// Whether the record may go to the library, else why not: holding a NUL or a
// control byte but tab, CR and LF (a NUL would also end the C string inside a
// value, where the library reads on past the end); past the size;
// or holding a line that is no vCard content line ("name;param=value:value",
// a folded or quoted-printable continuation, or empty), the lines that make
// the library print the rest of the card.
Verdict screen(const QByteArray &record);

// Routes the card library's log (its warnings and criticals) to the client's
// debug log instead of stderr, once for the process: each line cut short, and
// counted.
void routeLibraryLog();
// The library's log lines since the process began.
int libraryLogLines();

} // namespace vcard
} // namespace platform
