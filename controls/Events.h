#pragma once

// Event slots of the controls: a callable and what it is bound to; the first
// argument is always the sender. An empty slot is skipped.

#include <QByteArray>
#include <QObject>

#include <functional>

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButtons buttons, int x, int y)>;
using TMouseButtonEvent = std::function<void(QObject* sender, Qt::MouseButton button, int x, int y)>;
// A menu button was clicked: its command line and the line's first byte.
using TMyEvent = std::function<void(QObject* sender, const QByteArray& szCmdLine, char HeadCmd)>;

// Calls an event slot through a copy of it: the handler may delete the
// control that owns the slot, and with it the slot itself, while it runs.
template <typename Slot, typename... Args>
void fire(const Slot& slot, Args&&... args)
{
    if (!slot)
        return;
    const Slot call = slot;
    call(std::forward<Args>(args)...);
}
