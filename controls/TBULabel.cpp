/*
 * A link label built on QLabel's drawing, with its own pointer, key and focus handling. Entering
 * swaps the application's tooltip colour and, if ColorChange is set, the text colour; leaving puts
 * the saved ones back. A left press and release inside the label, or Enter or Space when OnClick
 * is set, runs click(). It watches its current parent for palette changes through an event filter
 * that moves with each reparenting, and it draws a focus ring only when Tab brought the focus.
 */
#include "TBULabel.h"

#include "ControlAccessibility.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TBULabel::TBULabel(QWidget* parent)
    : QLabel(parent)
{
    construct();
}

TBULabel::TBULabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    construct();
}

// Both constructors end here, so every label calls installAccessibility, which its declaration
// says may be called again.
void TBULabel::construct()
{
    ColorChange = true;
    ColorOnEnter = clCaptionText();
    HintColor = clInfoBk();
    m_inside = false;
    m_savedFontColor = fontColor();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
    controls::installAccessibility();
}

void TBULabel::click()
{
    fire(OnClick, this);
}

void TBULabel::setCheckable(bool on)
{
    m_checkable = on;
    if (!on)
        setChecked(false);
}

void TBULabel::setChecked(bool on)
{
    // A label that is not checkable is never checked. The state-change event goes out only when
    // the value really changes, and its state marks only the checked flag as changed.
    on = on && m_checkable;
    if (on == m_checked)
        return;
    m_checked = on;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QColor TBULabel::clCaptionText()
{
    return QColor(Qt::white);
}

QColor TBULabel::clInfoBk()
{
    return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
}

QColor TBULabel::applicationHintColor()
{
    return QToolTip::palette().color(QPalette::ToolTipBase);
}

void TBULabel::setApplicationHintColor(const QColor& c)
{
    // An equal colour returns early, so QToolTip::setPalette is not called when nothing would
    // change.
    if (c == applicationHintColor())
        return;
    QPalette p = QToolTip::palette();
    p.setColor(QPalette::ToolTipBase, c);
    QToolTip::setPalette(p);
}

QColor TBULabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TBULabel::setFontColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TBULabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    // m_inside guards against a second enter without a leave: saving again would overwrite the
    // colours to restore with the label's own hover colours.
    if (!m_inside) {
        m_savedHintColor = applicationHintColor();
        setApplicationHintColor(HintColor);
        if (ColorChange) {
            m_savedFontColor = fontColor();
            setFontColor(ColorOnEnter);
        }
        m_inside = true;
    }
    fire(OnMouseEnter, this);
}

void TBULabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (m_inside) {
        // The hint colour is application-wide, so the one saved on entry must come back even when
        // the font colour is left alone.
        setApplicationHintColor(m_savedHintColor);
        if (ColorChange)
            setFontColor(m_savedFontColor);
        m_inside = false;
    }
    fire(OnMouseLeave, this);
}

void TBULabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange && OnCtl3DChanged)
        OnCtl3DChanged(this);
    if (event->type() == QEvent::ParentChange) {
        // The parent's colour is watched on the parent itself: the label's
        // own palette (its font colour) stops a parent's palette change from
        // reaching it as one of its own.
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
    }
}

bool TBULabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedParent && event->type() == QEvent::PaletteChange)
        fire(OnParentColorChange, this);
    // The base result is returned, so the parent's palette change still reaches the parent as
    // before.
    return QLabel::eventFilter(watched, event);
}

void TBULabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void TBULabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press that began on this label and a release inside its rect; dragging
    // out before release cancels it. It is worked out before m_pressed is reset.
    const bool clicked = event->button() == Qt::LeftButton && m_pressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked)
        click();
}

void TBULabel::keyPressEvent(QKeyEvent* event)
{
    // Without an OnClick the key goes on to QLabel, so a label with no handler does not swallow
    // Enter or Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && OnClick) {
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TBULabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus() && m_keyboardFocus)
        drawFocusMark(this);
}

void TBULabel::focusInEvent(QFocusEvent* event)
{
    // Marked when reached by Tab, not when a window hands it the focus.
    m_keyboardFocus = reachedByKeyboard(event->reason());
    QLabel::focusInEvent(event);
    // Repaints so the ring appears or goes at once; focusOutEvent does the same after clearing the
    // flag.
    update();
}

void TBULabel::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QLabel::focusOutEvent(event);
    update();
}

void drawFocusMark(QWidget* widget)
{
    // Drawn by hand: styles draw a focus frame only after a keyboard focus
    // change they saw themselves, and a label reached by Tab must show it.
    // Not in the text's colour: over the disc's pictures that may be all but
    // the colour beneath.
    QPainter painter(widget);
    controls::drawFocusRing(painter, widget->rect());
}
