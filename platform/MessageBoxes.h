#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QWidget;

namespace platform {

enum class BoxIcon { None, Error, Warning, Question, Information };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// The modal message boxes of the screens behind one small interface, so that
// a test can answer them and read what was asked.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                           BoxButtons buttons)
        = 0;

    // The boxes in use; real ones unless a test installed its own.
    static MessageBoxes& current();
    static void install(std::unique_ptr<MessageBoxes> boxes);
};

// Real QMessageBox windows.
class QtMessageBoxes : public MessageBoxes {
public:
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;
};

// Answers from a script and remembers every box (for tests).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text, caption;
        BoxIcon icon;
        BoxButtons buttons;
    };
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;

    std::deque<BoxAnswer> answers; // taken in order; when empty: Ok, or No for a question
    std::vector<Shown> shown;
};

} // namespace platform
