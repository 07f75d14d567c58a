#pragma once

#include "disc/Disc.h"

#include <QString>

class ArticleView;
class QWidget;

// The archive browser's web view, made ahead of time. The first view of a
// run starts the web engine, which takes longer than anyone waits for a
// click to answer; the main menu has one made while it is on screen, in
// idle time once its opening picture is shown, and the browser takes it.
namespace warmweb {

// Makes a view for `disc`, unless one is waiting. It waits
// in a window of its own that is never shown, owned by `holder`: inside the
// holder's window it would make Qt re-create that window's native window for
// OpenGL (on screen an unmap and a map, and the keyboard focus gone). It
// opens `page` (a path on the disc), so that the engine's page process is
// running and the page is read once.
void prepare(QWidget* holder, const disc::Disc& disc, const QString& page);

// The waiting view moved to `parent`, or a new one.
ArticleView* take(QWidget* parent, const disc::Disc& disc);

} // namespace warmweb
