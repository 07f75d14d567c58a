#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace platform {

// A started program that ends this soon with an error did not really start
// (nothing could open the file, Wine could not run the program): that is
// told to the user. One that runs longer ends as it likes, unremarked.
inline constexpr qint64 StartFailureWindowMs = 10000;

// How a started program ended.
struct ChildExit {
    int exitCode = 0;  // when it exited
    int signal = 0;    // when a signal ended it
    qint64 runMs = 0;  // how long it ran
};

// Another program, started in a session of its own and left to run: it is
// not ended when discfront ends. Its end, if it comes while discfront runs,
// is told to `ended` on the thread that started it.
//
// Everything the child needs is made before fork(), so that after it only
// async-signal-safe calls are made. `argv[0]` is the program's path; an empty
// `environment` keeps discfront's; `output` is the file its standard output
// and error go to (empty: /dev/null). Returns false, with nothing started,
// when the program could not be run (errno says why).
bool startChild(const QList<QByteArray>& argv, const QList<QByteArray>& environment,
                const QByteArray& workingFolder, const QByteArray& output,
                std::function<void(const ChildExit&)> ended = {});

} // namespace platform
