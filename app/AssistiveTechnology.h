#pragma once

// Whether someone is listening through an assistive technology (a screen
// reader), and what the program does differently then.
namespace assistive {

// True when Qt's accessibility is active, or the desktop's accessibility bus
// says a screen reader or other assistive technology is on. Cheap: a bus
// that is not running is not started for the question.
bool listening();

// Just before the web engine starts: when someone listens, the engine is
// asked to build the pages' accessibility tree, without which a page is an
// empty document to a screen reader. Otherwise nothing changes, and the
// engine costs what it always did.
void prepareWebEngine();

} // namespace assistive
