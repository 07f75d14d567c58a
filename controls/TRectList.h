#pragma once

#include "TItemList.h"

#include <QList>

struct TRectItem {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRectItem&, const TRectItem&) = default;
};

// A list of rectangles with the colour list's interface. Stored as "Points":
// four integers a rectangle, rectangle after rectangle.
class TRectList : public TItemList<TRectItem> {
public:
    QList<int32_t> storedPoints() const;
    // Clears the list, then adds the stored rectangles; false when the count
    // of integers is not a multiple of four.
    bool readPoints(const QList<int32_t>& points);
};
