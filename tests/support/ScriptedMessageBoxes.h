#pragma once

#include "platform/desktop/MessageBoxes.h"

#include <deque>
#include <vector>

// Answers message boxes from a script and remembers every box.
class ScriptedMessageBoxes : public platform::MessageBoxes {
public:
    struct Shown {
        QString text, caption;
        platform::BoxIcon icon;
        platform::BoxButtons buttons;
    };
    platform::BoxAnswer show(QWidget*, const QString& text, const QString& caption, platform::BoxIcon icon,
                             platform::BoxButtons buttons) override
    {
        shown.push_back({ text, caption, icon, buttons });
        if (!answers.empty()) {
            const platform::BoxAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::No : platform::BoxAnswer::Ok;
    }

    std::deque<platform::BoxAnswer> answers; // taken in order; when empty: Ok, or No for a question
    std::vector<Shown> shown;
};
