#include "TScreen.h"

#include "FullScreen.h"
#include "ScreenFont.h"
#include "ScreenKeys.h"
#include "transition/TTransitionView.h"

#include <QApplication>
#include <QTimer>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

TScreen::TScreen(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setFont(screenFont(QStringLiteral("SimSun"), 12));
    fullscreen::attach(this);
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Not QRect::center(), which rounds down and puts a screen-sized window at (-1, -1).
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

TScreen* shownScreen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* screen = qobject_cast<TScreen*>(w); screen && screen->isVisible())
            return screen;
    return nullptr;
}

void TScreen::setClientSize(int width, int height)
{
    // Laid out for 800 x 600: full screen, or that window.
    if (width == fullscreen::LayoutWidth && height == fullscreen::LayoutHeight) {
        fullscreen::place(this);
        return;
    }
    setFixedSize(width, height);
    centreOnScreen(this);
}

TTransitionView* TScreen::createBackground(uint8_t style, bool settlesWithBackground)
{
    auto* view = new TTransitionView(this);
    view->setGeometry(0, 0, 800, 600);
    view->setAlign(alClient);
    view->setStyle(style);
    if (settlesWithBackground)
        connect(view, &TCustomTransitionView::completed, this, &TScreen::markSettled);
    return view;
}

void TScreen::markSettled()
{
    if (m_settled)
        return;
    m_settled = true;
    emit settled();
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
    // Esc is the screen's own way back, never QDialog's reject.
    if (!handleScreenKey(event, [this] { escapePressed(); }, [this](bool next) { focusNextPrevChild(next); }))
        QDialog::keyPressEvent(event);
}

bool TScreen::event(QEvent* event)
{
    // Qt makes the screen's native window again when a web view first shows
    // a page in it (the window changes over to OpenGL). Where no window
    // manager hands the keyboard to the new window, nothing has it then: the
    // screen takes it back, as it is still the one in front.
    if (event->type() == QEvent::WinIdChange && isVisible() && !QGuiApplication::focusWindow())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !QGuiApplication::focusWindow())
                activateWindow();
        });
    return QDialog::event(event);
}

void TScreen::closeEvent(QCloseEvent* event)
{
    // The window system's close request (Alt+F4) is the screen's way back too.
    if (event->spontaneous()) {
        event->ignore();
        escapePressed();
        return;
    }
    QDialog::closeEvent(event);
}
