#include "ScreenKeys.h"

#include "DiscApplication.h"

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
        // M reaches the music from every screen, through the application (a
        // text box takes its own letters first).
        return plain && DiscApplication::toggleMute();
    default:
        return false;
    }
}
