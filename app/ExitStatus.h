#pragma once

// The statuses the program ends with; scripts (and ./run) tell by them what
// happened.
enum ExitStatus : int {
    ExitOk = 0,
    // A screenshot could not be written, or this system cannot decode the
    // disc's text.
    ExitFailed = 1,
    // The command line is wrong, or a scripted run names no disc and finds none.
    ExitUsage = 2,
    // A scripted run had a message from the disc to show (it went to standard
    // error): its screenshot, if any, shows a disc with something wrong.
    ExitDiscComplained = 3,
    // A scripted run did not finish in time.
    ExitOutOfTime = 4,
};
