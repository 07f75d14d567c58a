/*
 * Logs named milestones with a monotonic time in milliseconds under the category discfront.timing,
 * whose default threshold is warnings, so nothing is logged unless its debug output is enabled.
 * markOnNextPaint() attaches a PaintWatch to a widget, which logs its milestone at the widget's
 * first paint and then deletes itself.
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
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, QString milestone)
        : QObject(widget)
        , m_milestone(std::move(milestone))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            // m_done keeps a second Paint event that arrives before deleteLater() takes effect
            // from logging the milestone twice; as the widget's child, the watch also dies with
            // the widget.
            m_done = true;
            markTime(m_milestone);
            deleteLater();
        }
        // Returning false lets the widget go on to paint as usual.
        return false;
    }

private:
    QString m_milestone;
    bool m_done = false;
};

} // namespace

void markTime(const QString& milestone)
{
    if (lcTiming().isDebugEnabled())
        qCDebug(lcTiming, "%s at %.1f", qPrintable(milestone), monotonicMs());
}

void markOnNextPaint(QWidget* widget, const QString& milestone)
{
    if (widget && lcTiming().isDebugEnabled())
        new PaintWatch(widget, milestone);
}

} // namespace platform
