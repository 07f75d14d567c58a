#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

// A progress bar on standard error when it is a terminal, shown once the
// work has taken longer than `delayMs`; it clears its line when done.
class TerminalProgress {
public:
    TerminalProgress(const char* label, bool enabled, qint64 delayMs = 0)
        : m_label(label)
        , m_enabled(enabled && ::isatty(STDERR_FILENO))
        , m_delayMs(delayMs)
    {
        m_clock.start();
    }
    ~TerminalProgress() { finish(); }

    void show(size_t done, size_t total)
    {
        if (!m_enabled || m_clock.elapsed() < m_delayMs || (done % 50 != 0 && done != total))
            return;
        const int width = 30, filled = total ? int(width * done / total) : width;
        std::fprintf(stderr, "\r%-14s [%s%s] %zu/%zu", m_label, QByteArray(filled, '#').constData(),
                     QByteArray(width - filled, '.').constData(), done, total);
        m_shown = true;
    }
    void finish()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

private:
    const char* m_label;
    bool m_enabled;
    qint64 m_delayMs;
    bool m_shown = false;
    QElapsedTimer m_clock;
};
