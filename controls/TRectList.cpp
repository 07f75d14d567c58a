/*
 * Converts a rectangle list to and from its stored form, a flat run of integers read four at a
 * time as left, top, right and bottom.
 */
#include "TRectList.h"

QList<int32_t> TRectList::storedPoints() const
{
    QList<int32_t> points;
    for (const auto& r : m_items)
        points << r.Left << r.Top << r.Right << r.Bottom;
    return points;
}

bool TRectList::readPoints(const QList<int32_t>& points)
{
    Clear();
    if (points.size() % 4 != 0)
        return false;
    for (qsizetype i = 0; i < points.size(); i += 4)
        Add({ points[i], points[i + 1], points[i + 2], points[i + 3] });
    return true;
}
