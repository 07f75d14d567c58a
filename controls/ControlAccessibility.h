#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace controls {

// Tells Qt's accessibility how to present the picture controls: a picture
// menu's hot area (a TImageEx that can be activated), a text link and a
// picture button are push buttons whose Press action does what a click does.
// Called by the controls themselves; safe to call again.
void installAccessibility();

// Says `text` to a screen reader now, for the window that holds `near`:
// what the window shows for a moment or changes quietly (a tooltip, a count)
// and would otherwise go unheard. The text is the name of a notice object
// that appears in the window (a notification over AT-SPI, out of the
// keyboard's and the pointer's way), one for each word, so that the same
// words are said again; the window holds only the last one.
void announce(QWidget* near, const QString& text);

// Disc text made fit to be read out as a control's name: line breaks and
// control characters become blanks, invisible format characters go, runs of
// blanks are one, and a long text is cut (a name is read whole each time the
// control is reached).
QString accessibleText(const QString& text);
constexpr int MaxAccessibleTextLength = 120;

// The keyboard focus ring: one black and one white line just inside `rect`,
// so that one of the two stands out against whatever picture lies around it.
// Given the picture drawn inside the rectangle (at its top-left corner), the
// inner line takes, point by point, whichever of the two stands out from the
// picture just inside it (a light button's rim on a dark picture would
// otherwise meet the light line inside and the dark one outside).
void drawFocusRing(QPainter& painter, const QRect& rect, const QImage& inside = QImage());

} // namespace controls
