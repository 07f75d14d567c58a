#pragma once

// Timestamps of the moments users wait for (the first frame of a screen, its
// controls, a page), written to the log when the category is on:
//   QT_LOGGING_RULES="discfront.timing.debug=true" discfront
// Each line reads "<milestone> at <ms>", in milliseconds of the monotonic
// clock, so another program can set them against its own.

#include <QLoggingCategory>

#include <functional>

class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcTiming)

namespace platform {

void markTime(const QString& milestone);
// Marks the milestone when `widget` is next painted (once).
void markOnNextPaint(QWidget* widget, const QString& milestone);
// Calls `done` once, as `widget`'s next paint begins (so it must not paint or
// delete the widget itself); never if the widget goes first.
void onNextPaint(QWidget* widget, std::function<void()> done);

} // namespace platform
