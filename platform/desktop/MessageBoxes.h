#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>

#include <memory>

namespace platform {

enum class BoxIcon { None, Error, Warning, Question, Information };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// For the length of a modal run (a message box, a screen over the menu):
// afterwards the window that had the keyboard gets it back if nothing has it.
// A window manager does that itself; an X server without one (a kiosk, a
// test display) leaves the keyboard nowhere once the modal window is gone,
// and the arrow keys then light no menu button.
class KeyboardReturn {
public:
    KeyboardReturn();
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    QPointer<QWidget> m_window;
};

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
    static const QString YesText, NoText, OkText;
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;
};

// For runs without a user (--screenshot): each box's text goes to standard
// error, the box answers at once (OK, or No to a question) and is counted, so
// the run can end with a status that says something was wrong.
class UnattendedMessageBoxes : public MessageBoxes {
public:
    BoxAnswer show(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                   BoxButtons buttons) override;
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace platform
