#pragma once

#include <QDialog>

class TTransitionView;

// A secondary screen: a borderless 800 x 600 window, centred, shown modally
// by the main menu and destroyed when it closes. FormShow runs at its first
// show.
class TScreen : public QDialog {
    Q_OBJECT
public:
    explicit TScreen(QWidget* parent = nullptr);

protected:
    virtual void FormShow() { }
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void setClientSize(int width, int height);
    // The picture control that fills the screen, with its transition style.
    TTransitionView* createBackground(uint8_t style);

private:
    bool m_shown = false;
};
