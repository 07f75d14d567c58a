#include "Announce.h"

#include <QAccessible>
#include <QWidget>

namespace browser {

void announce(QWidget* widget, const QString& text, const QString& detail)
{
    widget->setAccessibleDescription(detail);
    if (widget->accessibleName() == text) {
        // Unchanged, the name would not be said: the reader asked again.
        QAccessibleEvent changed(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    } else {
        widget->setAccessibleName(text);
    }
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace browser
