#pragma once

#include "TScreen.h"
#include "transition/TTransitionView.h"

class QLabel;

// The games screen.
class TForm4 : public TScreen {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    TTransitionView* TransView1 = nullptr;

    void FormCreate();
    void FormShow() override;
    void TransView1Complete(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_appFolder;
    QLabel* m_back = nullptr;
};

extern TForm4* Form4;
