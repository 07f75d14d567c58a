#include "ScreenKeys.h"

#include "TForm1.h"

#include <QKeyEvent>

bool handleScreenKey(QKeyEvent* event, const std::function<void()>& escape,
                     const std::function<void(bool next)>& moveFocus)
{
    const bool plain = event->modifiers() == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (plain)
            escape();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocus(true);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(false);
        return true;
    case Qt::Key_M:
        // The music belongs to the main menu; M reaches it from every screen
        // (a text box takes its own letters first).
        if (!plain || !Form1)
            return false;
        Form1->toggleMute();
        return true;
    default:
        return false;
    }
}
