#pragma once

// The process's peak resident memory from a starting point: what a test that
// feeds the client hostile input holds it to.
#include <QFile>
#include <QtGlobal>

namespace testsupport {

class MemoryPeak {
public:
    // Starts counting: the kernel's peak is set back to what is resident now.
    MemoryPeak()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        start_ = kilobytes("VmRSS:");
    }
    // How far the peak rose above the start, in megabytes. AddressSanitizer
    // keeps what is freed in its quarantine (256 MB by default) rather than
    // reusing it: that much is the sanitizer's hold, not the client's.
    qint64 growthMb() const
    {
        return std::max<qint64>(0, (kilobytes("VmHWM:") - start_) / 1024 - kSanitizerQuarantineMb);
    }

    static qint64 kilobytes(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr qint64 kSanitizerQuarantineMb = 256;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr qint64 kSanitizerQuarantineMb = 256;
#else
    static constexpr qint64 kSanitizerQuarantineMb = 0;
#endif
#else
    static constexpr qint64 kSanitizerQuarantineMb = 0;
#endif
    qint64 start_ = 0;
};

} // namespace testsupport
