#pragma once

// The application a benchmark of the screens runs in: the web view may run
// as root, and no message box waits for an answer.

#include "platform/desktop/MessageBoxes.h"

#include <QApplication>

#include <memory>

class ScreenBenchApplication : public QApplication {
public:
    ScreenBenchApplication(int& argc, char** argv)
        : QApplication((prepare(), argc), argv)
    {
        platform::MessageBoxes::install(std::make_unique<platform::UnattendedMessageBoxes>());
    }

private:
    static void prepare()
    {
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
};
