#pragma once

#include <QString>
#include <QStringList>

class TColorList;
class TRectList;

// The text form in which screens keep list properties, one item a line:
//   Points = (
//     clBlack
//     $00FF00FF)
// An empty list is not stored at all.
namespace FormStorage {
QString store(const TColorList& list);
QString store(const TRectList& list);
// Read back what store() wrote; false on text that is not such a property.
bool load(const QString& text, TColorList& list);
bool load(const QString& text, TRectList& list);
} // namespace FormStorage
