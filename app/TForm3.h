#pragma once

#include "TScreen.h"
#include "transition/TTransitionView.h"

// The exit screen: a farewell picture; a click anywhere ends the program.
class TForm3 : public TScreen {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    TTransitionView* TransView1 = nullptr;

    void FormCreate();
    void FormShow() override;
    void TransView1Click(QObject* sender);

protected:
    // Escape, like a click, ends the program.
    void escapePressed() override { TransView1Click(TransView1); }

private:
};

extern TForm3* Form3;
