#include "TForm3.h"

#include "AppDisc.h"
#include "DiscApplication.h"
#include "disc/Layout.h"
#include "TForm1.h"

#include <QKeyEvent>
#include <QTimer>

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : TScreen(parent)
{
    // What a screen reader names the window by.
    setAccessibleName(QStringLiteral("退出"));
    setClientSize(800, 600);
    TransView1 = createBackground(75);
    TransView1->OnClick = [this](QObject* s) { TransView1Click(s); };
    endButton = new TImageEx(this);
    endButton->setGeometry(0, 0, 800, 600); // the whole layout, whether or not full screen
    endButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    endButton->setFocusPolicy(Qt::StrongFocus);
    endButton->setAccessibleName(QStringLiteral("退出"));
    endButton->setAccessibleDescription(QStringLiteral("结束程序"));
    endButton->OnActivate = [this](QObject*) { TransView1Click(TransView1); };
    endButton->raise();
    setFocusProxy(endButton);
    FormCreate();
}

void TForm3::FormCreate()
{
}

void TForm3::FormShow()
{
    setClientSize(800, 600);
    // Enter and Space go to the button, and a screen reader says what they do.
    endButton->setFocus(Qt::OtherFocusReason);
    const bool shown = DiscApplication::guarded([this] {
        TransView1->Picture()->setGraphic(appdisc::picture(disc::layout::ExitPicture));
        TransView1->Execute();
    });
    // Without its picture there is nothing to click: end the program as the
    // click would, once the error has been read.
    if (!shown)
        QTimer::singleShot(0, this, [this] { TransView1Click(TransView1); });
}

void TForm3::keyPressEvent(QKeyEvent* event)
{
    // A key held down since the main menu (its EXIT chosen with Enter)
    // repeats here: only a new press ends the program.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (plain && !event->isAutoRepeat())
            TransView1Click(TransView1);
        return;
    default:
        TScreen::keyPressEvent(event);
    }
}

void TForm3::TransView1Click(QObject*)
{
    close();
    if (Form1)
        Form1->endProgram();
}
