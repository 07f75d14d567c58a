#pragma once

#include <QString>
#include <QStringList>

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
