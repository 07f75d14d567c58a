#include "ControlAccessibility.h"

#include "TBULabel.h"
#include "TCoolBitmapButton.h"
#include "TImageEx.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace controls {

// What announce() speaks through: a point in a window's corner that draws
// nothing and takes no click or key.
class Notice : public QWidget {
    Q_OBJECT
public:
    explicit Notice(QWidget* window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("discfront-announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
};

namespace {

// A control whose Press action is its click. The click runs once the
// assistive technology has had its answer: it may open a screen modally, and
// that screen's loop would hold the answer back until it closed.
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    { }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!pressable())
            return;
        // Queued on the control itself: should it go first, so does the click.
        QMetaObject::invokeMethod(widget(), clicker(), Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction())
            return { QStringLiteral("Return"), QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(name);
    }

    QString text(QAccessible::Text t) const override
    {
        // Not the tooltip, which QAccessibleWidget falls back on: the
        // controls' tooltips are rich text.
        if (t == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }

protected:
    virtual bool pressable() const { return widget()->isEnabled(); }
    // What a click does, bound to the control (not to this interface, which
    // may be gone by the time it runs).
    virtual std::function<void()> clicker() const = 0;
};

class HotAreaAccessible : public PressableAccessible {
public:
    explicit HotAreaAccessible(TImageEx* image)
        : PressableAccessible(image, QAccessible::Button)
    { }

    // A plain picture is no button: only one that answers Enter is.
    QAccessible::Role role() const override
    {
        return image()->canActivate() ? QAccessible::Button : QAccessible::Graphic;
    }

protected:
    TImageEx* image() const { return static_cast<TImageEx*>(widget()); }
    bool pressable() const override
    {
        return PressableAccessible::pressable() && image()->canActivate();
    }
    std::function<void()> clicker() const override
    {
        return [image = image()] { image->activate(); };
    }
};

class LinkAccessible : public PressableAccessible {
public:
    explicit LinkAccessible(TBULabel* label)
        : PressableAccessible(label, QAccessible::Button)
    { }

    QString text(QAccessible::Text t) const override
    {
        // A caption set one character a line reads as one word.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return accessibleText(label()->text().remove(QLatin1Char('\n')));
        return PressableAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = PressableAccessible::state();
        s.checkable = label()->isCheckable();
        s.checked = label()->isChecked();
        return s;
    }

protected:
    TBULabel* label() const { return static_cast<TBULabel*>(widget()); }
    std::function<void()> clicker() const override
    {
        return [label = label()] { label->click(); };
    }
};

class BitmapButtonAccessible : public PressableAccessible {
public:
    explicit BitmapButtonAccessible(TCoolBitmapButton* button)
        : PressableAccessible(button, QAccessible::Button)
    { }

protected:
    TCoolBitmapButton* button() const { return static_cast<TCoolBitmapButton*>(widget()); }
    bool pressable() const override
    {
        return PressableAccessible::pressable() && button()->hasShape();
    }
    std::function<void()> clicker() const override
    {
        return [button = button()] { button->Click(); };
    }
};

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("controls::Notice"))
        if (auto* notice = qobject_cast<Notice*>(object))
            return new QAccessibleWidget(notice, QAccessible::Notification);
    if (className == QLatin1String("TImageEx"))
        if (auto* image = qobject_cast<TImageEx*>(object))
            return new HotAreaAccessible(image);
    if (className == QLatin1String("TBULabel"))
        if (auto* label = qobject_cast<TBULabel*>(object))
            return new LinkAccessible(label);
    if (className == QLatin1String("TCoolBitmapButton"))
        if (auto* button = qobject_cast<TCoolBitmapButton*>(object))
            return new BitmapButtonAccessible(button);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void announce(QWidget* near, const QString& text)
{
    if (!near)
        return;
    installAccessibility();
    QWidget* window = near->window();
    // A new notice for each word, named before it appears: a screen reader
    // speaks a notification as it appears, and one that only changed its
    // name could be read with the old name it has kept. The last one goes.
    delete window->findChild<Notice*>(QString(), Qt::FindDirectChildrenOnly);
    if (text.isEmpty())
        return;
    auto* notice = new Notice(window);
    notice->setAccessibleName(accessibleText(text));
    notice->setVisible(window->isVisible());
}

QString accessibleText(const QString& text)
{
    // Control and format characters (a bidirectional override among them)
    // would make a screen reader say something else than what is shown.
    QString plain;
    plain.reserve(std::min<qsizetype>(text.size(), MaxAccessibleTextLength * 2));
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            plain += QLatin1Char(' ');
        else if (category != QChar::Other_Format)
            plain += c;
        if (plain.size() > MaxAccessibleTextLength * 2)
            break; // enough to cut from, whatever the blanks
    }
    plain = plain.simplified();
    if (plain.size() > MaxAccessibleTextLength) {
        plain.truncate(MaxAccessibleTextLength);
        if (plain.back().isHighSurrogate())
            plain.chop(1);
        plain += QChar(0x2026); // …
    }
    return plain;
}

void drawFocusRing(QPainter& painter, const QRect& rect, const QImage& inside)
{
    if (rect.isEmpty())
        return;
    // Above this relative luminance black stands out more than white does
    // (the two contrast ratios meet at 4.58:1).
    constexpr double Middle = 0.1791;
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const QRect core = rect.adjusted(2, 2, -2, -2);
    auto lightInside = [&](QPoint p) {
        if (inside.isNull() || core.isEmpty())
            return false;
        const QPoint q = QPoint(std::clamp(p.x(), core.left(), core.right()),
                             std::clamp(p.y(), core.top(), core.bottom()))
            - rect.topLeft();
        if (!inside.valid(q))
            return false;
        const QRgb c = inside.pixel(q);
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c))
            > Middle;
    };
    QPolygon dark, light;
    auto ring = [](const QRect& r, const auto& each) {
        for (int x = r.left(); x <= r.right(); ++x) {
            each(QPoint(x, r.top()));
            if (r.bottom() != r.top())
                each(QPoint(x, r.bottom()));
        }
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            each(QPoint(r.left(), y));
            if (r.right() != r.left())
                each(QPoint(r.right(), y));
        }
    };
    // By default the dark line outside, the light one inside.
    ring(rect, [&](QPoint p) { (lightInside(p) ? light : dark) << p; });
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (rect.width() > 4 && rect.height() > 4)
        ring(inner, [&](QPoint p) { (lightInside(p) ? dark : light) << p; });
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0), 0));
    painter.drawPoints(dark);
    painter.setPen(QPen(QColor(255, 255, 255), 0));
    painter.drawPoints(light);
    painter.restore();
}

} // namespace controls

#include "ControlAccessibility.moc"
