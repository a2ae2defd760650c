// The contact picker with 10,000 cards in the contacts folder (no session
// bus): from opening the picker to its rows being there, and the longest gap
// between two turns of the main loop meanwhile; beside it, in the same rounds,
// the bare read of the folder (what the picker waits for).
#include "BenchSupport.h"

#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/AddressBook.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char **argv)
{
    const int rounds = bench::intOption(argc, argv, "--rounds", 9, 1);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QTemporaryDir contacts;
    qputenv("KELVORA_CONTACTS_DIR", contacts.path().toUtf8());
    // The bus address names a socket inside the temporary folder that nothing creates, so no
    // session bus can be reached there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + contacts.filePath(QStringLiteral("no-bus"))).toUtf8());
    QApplication application(argc, argv);

    constexpr int kCards = 10000;
    QByteArray cards;
    // Each card gets a name and two numbers; the cell number is i padded to eight digits, so card
    // 42 has +86 138 00000042.
    for (int i = 0; i < kCards; ++i)
        cards += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:联系人 %1\r\nTEL;TYPE=CELL:+86 138 %2\r\n"
                                "TEL;TYPE=HOME:0591-8765 4321\r\nEND:VCARD\r\n")
                     .arg(i)
                     .arg(i, 8, 10, QLatin1Char('0'))
                     .toUtf8();
    QFile file(contacts.filePath(QStringLiteral("contacts.vcf")));
    // Exit code 1 means the cards could not be written in full.
    if (!file.open(QIODevice::WriteOnly) || file.write(cards) != cards.size())
        return 1;
    file.close();

    bench::Series open{"picker open to 10,000 rows"};
    bench::Series stall{"longest main-loop gap while opening"};
    bench::Series bare{"bare read of the folder"};
    for (int r = 0; r < rounds; ++r) {
        {
            const auto start = bench::Clock::now();
            auto last = start;
            double longest = 0;
            // A 1 ms timer only fires when the main loop turns, so the longest gap between its
            // ticks is the longest stall while the picker loads.
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                const auto now = bench::Clock::now();
                longest = std::max(longest, bench::msBetween(last, now));
                last = now;
            });
            tick.start();
            platform::ABPeoplePickerNavigationController picker;
            picker.view();
            // Exit code 2 if the picker never shows all 10,000 rows.
            if (!bench::waitFor([&] { return picker.isLoaded() && picker.tableView()->numberOfRowsInSection(0) == kCards; }))
                return 2;
            const auto shown = bench::Clock::now();
            // The span from the last tick to the rows being shown counts as a gap too, so a stall
            // at the very end is not missed.
            longest = std::max(longest, bench::msBetween(last, shown));
            open.ms.push_back(bench::msBetween(start, shown));
            stall.ms.push_back(longest);
        }
        {
            const auto start = bench::Clock::now();
            // Exit code 3 if the folder read alone does not yield every card.
            if (platform::AddressBook::peopleOfVCardFolder(contacts.path()).size() != kCards)
                return 3;
            bare.ms.push_back(bench::msBetween(start, bench::Clock::now()));
        }
    }
    open.print();
    stall.print();
    bare.print();
    std::printf("%-46s  %8.2f ms -> %s\n", "goal: rows within 300 ms of opening (median)", open.median(),
                open.median() <= 300 ? "met" : "MISSED");
    return 0;
}
