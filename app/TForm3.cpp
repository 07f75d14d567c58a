#include "TForm3.h"

#include "AppDisc.h"
#include "DiscApplication.h"
#include "disc/Layout.h"
#include "TForm1.h"

#include <QTimer>

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : TScreen(parent)
{
    setClientSize(800, 600);
    TransView1 = createBackground(75);
    TransView1->OnClick = [this](QObject* s) { TransView1Click(s); };
    FormCreate();
}

void TForm3::FormCreate()
{
}

void TForm3::FormShow()
{
    setClientSize(800, 600);
    const bool shown = DiscApplication::guarded([this] {
        TransView1->Picture()->setGraphic(appdisc::picture(disc::layout::ExitPicture));
        TransView1->Execute();
    });
    // Without its picture there is nothing to click: end the program as the
    // click would, once the error has been read.
    if (!shown)
        QTimer::singleShot(0, this, [this] { TransView1Click(TransView1); });
}

void TForm3::TransView1Click(QObject*)
{
    close();
    if (Form1)
        Form1->endProgram();
}
