#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;

// The archive browser's find in page: a small bar over the bottom of the
// page with the text to find, the next and previous buttons, how many
// matches there are and which one is marked, and a close button. It only
// asks; the screen finds in its page and answers with showCount.
//
// Enter finds the next match, Shift+Enter the one before. Esc is left to the
// screen, which closes the bar first and only then itself.
class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* Text = nullptr;
    QToolButton* Previous = nullptr;
    QToolButton* Next = nullptr;
    QLabel* Count = nullptr; // "3/12", "无匹配"
    QToolButton* Close = nullptr;

    // Shows the bar with the keys in its text, all of it selected so that
    // typing replaces it.
    void open();
    // What was found for the text: the marked match (from 1) of how many.
    // Said to a screen reader too when it changes.
    void showCount(int active, int matches);
    void clearCount();

signals:
    // The text is to be found: the next match, or the one before.
    void findRequested(const QString& text, bool backward);
    // The close button was pressed.
    void closeRequested();

private:
    void setCount(const QString& shown);
};
