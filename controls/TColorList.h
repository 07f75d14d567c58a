#pragma once

#include "TItemList.h"

#include <QRgb>
#include <QStringList>

// Colours as 32-bit values in blue-green-red order, as screens store them.
using TColor = uint32_t;

// The transparent colours of a bitmap button. Stored as "Points": one text
// per colour, a colour name where there is one, else "$" and 8 hex digits.
class TColorList : public TItemList<TColor> {
public:
    QStringList storedPoints() const;
    // Clears the list, then adds the stored colours in order; false on a text
    // that names no colour.
    bool readPoints(const QStringList& points);

    static QString colorToString(TColor c);
    static bool stringToColor(const QString& text, TColor& c);
    static TColor fromRgb(QRgb rgb) { return TColor(qRed(rgb)) | TColor(qGreen(rgb)) << 8 | TColor(qBlue(rgb)) << 16; }
};
