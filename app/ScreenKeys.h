#pragma once

#include <functional>

class QKeyEvent;

// The keys every screen answers alike: Esc does the screen's way back, the
// arrow keys move the focus as Tab and Shift+Tab do, and M turns the music
// off or on. True when the key was one of them (Esc with a modifier is taken
// and ignored).
bool handleScreenKey(QKeyEvent* event, const std::function<void()>& escape,
                     const std::function<void(bool next)>& moveFocus);
