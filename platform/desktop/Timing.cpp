/*
 * Logs monotonic timestamps under the discfront.timing category and runs one-shot callbacks on a
 * widget's next paint. A PaintWatch event filter is parented to its widget, so it dies with it. On
 * the first paint it clears its callback, schedules its own deletion and only then calls it.
 */
#include "Timing.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <ctime>

Q_LOGGING_CATEGORY(lcTiming, "discfront.timing", QtWarningMsg)

namespace platform {

namespace {

double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds as a double: tv_sec 2 and tv_nsec 500000 give 2000.5.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Owned by the widget it watches, so it goes with it.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> done)
        : QObject(widget)
        , m_done(std::move(done))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_done) {
            // Taken out first: what it calls may paint the widget again.
            const auto done = std::move(m_done);
            m_done = nullptr;
            deleteLater();
            done();
        }
        // Returning false lets every paint, the first one included, go on as usual.
        return false;
    }

private:
    std::function<void()> m_done;
};

} // namespace

void markTime(const QString& milestone)
{
    if (lcTiming().isDebugEnabled())
        qCDebug(lcTiming, "%s at %.1f", qPrintable(milestone), monotonicMs());
}

void markOnNextPaint(QWidget* widget, const QString& milestone)
{
    // The check means no watcher is made at all while the category is off.
    if (lcTiming().isDebugEnabled())
        onNextPaint(widget, [milestone] { markTime(milestone); });
}

void onNextPaint(QWidget* widget, std::function<void()> done)
{
    if (widget)
        new PaintWatch(widget, std::move(done));
}

} // namespace platform
