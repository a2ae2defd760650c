// GLib's headers come before Qt's: Qt's keyword macros would break them.
#include <glib.h>

#include "platform/uikit/EContactReaderBounds.h"

#include "platform/foundation/Log.h"

#include <QList>
#include <QString>
#include <atomic>
#include <mutex>

namespace platform::vcard {

namespace {

// Atomic because GLib may call the handler from any thread; libraryLogLines reads it.
std::atomic<int> logLines{0};

bool isNameByte(char c)
{
    // Bytes of a property or parameter name. The '.' that joins groups is admitted only by the
    // name loop of isContentLine.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isText(const QByteArray &record)
{
    for (const char c : record) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so both UTF-8 and Latin-1 records count as text. DEL (0x7f) is
        // refused like a control byte.
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f)
            return false;
    }
    return true;
}

// One content line, as the library reads it: a name (with groups), then
// parameters, each a name of the same letters, or a value (quoted or not,
// after "="), then ":" and the value. Sets whether the value is
// quoted-printable (its line may go on past a final "=").
bool isContentLine(const QByteArray &line, bool *quotedPrintable)
{
    *quotedPrintable = false;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // The name, with its groups.
    const qsizetype nameStart = i;
    // The name may carry groups: "item1.TEL" is read whole as the name.
    while (i < n && (isNameByte(line[i]) || line[i] == '.'))
        ++i;
    // The name must be non-empty and end at ':' or ';'. "BEGIN:VCARD" passes, while ":x" and a
    // bare "TEL" fail.
    if (i == nameStart || i == n || (line[i] != ':' && line[i] != ';'))
        return false;
    // Parameters.
    while (i < n && line[i] == ';') {
        ++i;
        const qsizetype tokenStart = i;
        while (i < n && isNameByte(line[i]))
            ++i;
        // Upper-cased so that a bare "quoted-printable" type, as vCard 2.1 writes it, is still
        // recognised.
        const QByteArray token = line.mid(tokenStart, i - tokenStart).toUpper();
        if (token == "QUOTED-PRINTABLE")
            *quotedPrintable = true;
        if (i < n && line[i] == '=') {
            ++i;
            const qsizetype valueStart = i;
            bool quoted = false;
            // Inside quotes, ';' and ':' do not end the value, as in TYPE="a;b". A quote still
            // open at the end of the line fails the line.
            while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
                if (line[i] == '"')
                    quoted = !quoted;
                ++i;
            }
            if (quoted)
                return false;
            if (token == "ENCODING" && line.mid(valueStart, i - valueStart).toUpper() == "QUOTED-PRINTABLE")
                *quotedPrintable = true;
        }
        // After a parameter only ';' or ':' may follow, so "TEL;TYPE=CELL X:1" fails at the space.
        if (i == n || (line[i] != ';' && line[i] != ':'))
            return false;
    }
    return i < n && line[i] == ':';
}

bool hasCardLines(const QByteArray &record)
{
    bool continues = false;  // the last value was quoted-printable and ended in "="
    for (QByteArray line : record.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starting with a space or a tab is a folded continuation of the previous value.
        const bool folded = !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
        if (line.isEmpty() || folded || continues) {
            // Continuation lines are not checked themselves. A quoted-printable value goes on only
            // while each of its lines also ends in '='.
            continues = continues && line.endsWith('=');
            continue;
        }
        bool quotedPrintable = false;
        if (!isContentLine(line, &quotedPrintable))
            return false;
        // For example, "NOTE;ENCODING=QUOTED-PRINTABLE:abc=" makes the next line a continuation,
        // taken unchecked.
        continues = quotedPrintable && line.endsWith('=');
    }
    return true;
}

void toDebugLog(const gchar *domain, GLogLevelFlags, const gchar *message, gpointer)
{
    ++logLines;
    constexpr int kShown = 160;
    // Only the first 160 bytes are kept, so a 1000-byte message is logged as 160 bytes followed by
    // "…".
    QString text = QString::fromUtf8(message, qsizetype(qMin<size_t>(strlen(message), kShown)));
    Log::debug(QStringLiteral("%1: %2%3")
                   .arg(QString::fromUtf8(domain ? domain : "glib"), text,
                        strlen(message) > size_t(kShown) ? QStringLiteral("…") : QString()));
}

} // namespace

Verdict screen(const QByteArray &record)
{
    // The text check runs first, so a 2 MB record that holds a NUL is counted as NotText, not
    // TooLarge.
    if (!isText(record))
        return Verdict::NotText;
    if (record.size() > kMaxCardBytes)
        return Verdict::TooLarge;
    if (!hasCardLines(record))
        return Verdict::NotCardLines;
    return Verdict::Card;
}

void routeLibraryLog()
{
    static std::once_flag once;
    // call_once installs the handlers a single time, even when several threads call this at once.
    std::call_once(once, [] {
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE
                                           | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
        // Only these domains are routed, and G_LOG_LEVEL_ERROR is not among the levels. Messages
        // of any other domain or level keep GLib's default handling.
        for (const char *domain : {"libebook-contacts", "libebook", "e-data-server", "libedataserver",
                                   "evolution-data-server"})
            g_log_set_handler(domain, levels, toDebugLog, nullptr);
    });
}

int libraryLogLines()
{
    return logLines.load();
}

} // namespace platform::vcard
