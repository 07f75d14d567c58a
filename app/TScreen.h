#pragma once

#include <QDialog>

class TTransitionView;

// Places a window exactly in the middle of the primary screen: at (0, 0) on a
// screen of its own size.
void centreOnScreen(QWidget* window);

// The secondary screen now shown over the main menu, if any. (Not Qt's
// active modal widget, which a web view that has shown a page leaves empty.)
class TScreen* shownScreen();

// A secondary screen: a borderless 800 x 600 window, centred, shown modally
// by the main menu and destroyed when it closes. FormShow runs at its first
// show.
class TScreen : public QDialog {
    Q_OBJECT
public:
    explicit TScreen(QWidget* parent = nullptr);

signals:
    // Emitted once, when the screen has finished opening: its picture has
    // come in (or could not) and what it shows first is on screen, the
    // archive browser's first page drawn. Until then the screen's controls
    // may still be hidden and its picture still coming; from then on it looks
    // and answers as it will, and whoever opened it can act on it (a
    // scripted run takes its picture then).
    void settled();

protected:
    virtual void FormShow() { }
    // What Escape does: the screen's own way back (its close or HOME control).
    virtual void escapePressed() { close(); }
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void setClientSize(int width, int height);
    // The picture control that fills the screen, with its transition style.
    // The screen is settled when its transition ends, unless
    // `settlesWithBackground` is off (a screen that shows more after it).
    TTransitionView* createBackground(uint8_t style, bool settlesWithBackground = true);
    // Says the screen has finished opening (once; later calls are ignored).
    void markSettled();

private:
    bool m_shown = false;
    bool m_settled = false;
};
