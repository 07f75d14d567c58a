#pragma once

#include <QString>

class QWidget;

namespace browser {

// Says `text` to a screen reader through `widget`, which shows it: the
// widget's accessible name becomes the text (said again when it is the same
// text as before), and an alert is raised for it. `detail`, if any, is the
// widget's description (the file's whole path, say).
void announce(QWidget* widget, const QString& text, const QString& detail = {});

} // namespace browser
