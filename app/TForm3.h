#pragma once

#include "TScreen.h"
#include "controls/TImageEx.h"
#include "transition/TTransitionView.h"

// The exit screen: a farewell picture; a click anywhere ends the program, and
// so do Enter and Space.
class TForm3 : public TScreen {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    TTransitionView* TransView1 = nullptr;
    // The picture as a button for the keyboard and screen readers; the
    // pointer's clicks pass through it to the picture.
    TImageEx* endButton = nullptr;

    void FormCreate();
    void FormShow() override;
    void TransView1Click(QObject* sender);

protected:
    // Escape, like a click, ends the program.
    void escapePressed() override { TransView1Click(TransView1); }
    void keyPressEvent(QKeyEvent* event) override;

private:
};

extern TForm3* Form3;
