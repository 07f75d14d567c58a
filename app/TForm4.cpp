#include "TForm4.h"

#include "AppFolder.h"

#include <QLabel>
#include <QMouseEvent>

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent)
    : TScreen(parent)
{
    setClientSize(800, 600);
    TransView1 = new TTransitionView(this);
    TransView1->setGeometry(0, 0, 800, 600);
    TransView1->setAlign(alClient);
    TransView1->setStyle(73);
    TransView1->OnComplete = [this](QObject* s) { TransView1Complete(s); };
    m_back = new QLabel(QStringLiteral("返回"), this);
    m_back->setGeometry(725, 570, 60, 24);
    m_back->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->installEventFilter(this);
    m_back->hide();
    FormCreate();
}

void TForm4::FormCreate()
{
    m_appFolder = applicationFolder();
}

void TForm4::FormShow()
{
    try {
        TransView1->Picture()->LoadFromFile(discFile(m_appFolder, QStringLiteral("BGPIC\\soft.jpg")));
        TransView1->Execute();
    } catch (...) {
        m_back->show();
        throw;
    }
}

void TForm4::TransView1Complete(QObject*)
{
    m_back->show();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_back && event->type() == QEvent::MouseButtonRelease)
        close();
    return TScreen::eventFilter(watched, event);
}
