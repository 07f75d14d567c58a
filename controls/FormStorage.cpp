/*
 * Turns the two list types into and out of the "Points = ( ... )" text. store() gathers each
 * list's items as text and storeItems wraps them one to an indented line. load() lets loadItems
 * check that wrapper and split what lies inside it, then hands the pieces to the list's
 * readPoints, which rebuilds the list.
 */
#include "FormStorage.h"

#include "TColorList.h"
#include "TRectList.h"

#include <QRegularExpression>

namespace {

QString storeItems(const QStringList& items)
{
    if (items.isEmpty())
        return {};
    // Example: the items clBlack and $00FF00FF give "Points = (\n  clBlack\n  $00FF00FF)\n"; the
    // closing parenthesis follows the last item on its line.
    return QStringLiteral("Points = (\n  ") + items.join(QStringLiteral("\n  ")) + QStringLiteral(")\n");
}

bool loadItems(const QString& text, QStringList& items)
{
    items.clear();
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true; // nothing stored: an empty list
    if (!t.startsWith(QLatin1String("Points")) || !t.endsWith(')'))
        return false;
    const int open = t.indexOf('(');
    if (open < 0)
        return false;
    if (t.left(open).remove(QLatin1String("Points")).trimmed() != QLatin1String("="))
        return false;
    // The inside runs from just after the first '(' to just before the final ')'. Splitting at any
    // whitespace, with empty parts skipped, means "Points = ()" reads as an empty list.
    items = t.mid(open + 1, t.size() - open - 2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return true;
}

} // namespace

namespace FormStorage {

QString store(const TColorList& list)
{
    return storeItems(list.storedPoints());
}

QString store(const TRectList& list)
{
    QStringList items;
    for (int32_t v : list.storedPoints())
        items << QString::number(v);
    return storeItems(items);
}

bool load(const QString& text, TColorList& list)
{
    QStringList items;
    // readPoints runs only when the wrapper is valid, so a bad wrapper leaves the list untouched;
    // a bad colour fails inside readPoints after it has already cleared the list.
    return loadItems(text, items) && list.readPoints(items);
}

bool load(const QString& text, TRectList& list)
{
    QStringList items;
    if (!loadItems(text, items))
        return false;
    QList<int32_t> points;
    for (const QString& item : items) {
        bool ok = false;
        points << item.toInt(&ok);
        // One non-number item fails the load before readPoints is reached, so the list keeps its
        // old contents.
        if (!ok)
            return false;
    }
    return list.readPoints(points);
}

} // namespace FormStorage
