#include "TScreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TScreen::TScreen(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    QFont font(QStringLiteral("SimSun"));
    font.setPixelSize(12);
    setFont(font);
}

void TScreen::setClientSize(int width, int height)
{
    setFixedSize(width, height);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width / 2, height / 2));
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
