#include "TScreen.h"

#include "ScreenFont.h"
#include "transition/TTransitionView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TScreen::TScreen(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setFont(screenFont(QStringLiteral("SimSun"), 12));
}

void TScreen::setClientSize(int width, int height)
{
    setFixedSize(width, height);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width / 2, height / 2));
}

TTransitionView* TScreen::createBackground(uint8_t style)
{
    auto* view = new TTransitionView(this);
    view->setGeometry(0, 0, 800, 600);
    view->setAlign(alClient);
    view->setStyle(style);
    return view;
}

void TScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TScreen::keyPressEvent(QKeyEvent* event)
{
    // A screen closes only through its own controls, not the Escape key.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
