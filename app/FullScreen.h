#pragma once

class QWidget;

// Full screen (F11): every screen, laid out for 800 x 600, fills the screen
// with its layout scaled uniformly and centred, black bars where the
// screen's shape differs; F11 again gives back the 800 x 600 window. The
// choice holds for every screen shown and opened later, and is kept for the
// next start.
namespace fullscreen {

inline constexpr int LayoutWidth = 800;
inline constexpr int LayoutHeight = 600;

// Whether the screens are shown full screen.
bool isOn();
// Switches every screen shown (and those opened later) and keeps the choice.
void toggle();
// Makes `window`, a screen laid out for 800 x 600, answer F11 and follow the
// choice: its controls placed, sized and lettered at the window's factor.
void attach(QWidget* window);
// Shows `window` as the choice says: full screen, or its 800 x 600 centred
// on the screen (where a screen is given its size).
void place(QWidget* window);

} // namespace fullscreen
