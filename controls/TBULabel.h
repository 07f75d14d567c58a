#pragma once

#include "controls/Events.h"

#include <QColor>
#include <QLabel>
#include <QPointer>

// A text label that serves as a link: under the pointer its text takes
// another colour and the application's hint colour becomes the label's own;
// both return when the pointer leaves. It can also be reached with Tab and
// activated with Enter or Space.
class TBULabel : public QLabel {
    Q_OBJECT
public:
    explicit TBULabel(QWidget* parent = nullptr);
    TBULabel(const QString& text, QWidget* parent = nullptr);

    // The system colours the defaults name.
    static QColor clCaptionText();
    static QColor clInfoBk();

    QColor ColorOnEnter;
    bool ColorChange = true;
    QColor HintColor;
    TNotifyEvent OnMouseEnter, OnMouseLeave, OnCtl3DChanged, OnParentColorChange, OnClick;

    QColor fontColor() const;
    void setFontColor(const QColor& c);
    bool pointerInside() const { return m_inside; }
    // What a click does: its OnClick.
    void click();

    // A link that stands for one of several choices (a year of the archive)
    // says to a screen reader whether it is the one chosen; its colour says
    // so on screen.
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool on);
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);

    // The application's hint colour: the tooltip background.
    static QColor applicationHintColor();
    static void setApplicationHintColor(const QColor& c);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void construct();
    QColor m_savedFontColor;
    QColor m_savedHintColor;
    bool m_inside = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false; // the focus came by Tab
    bool m_checkable = false;
    bool m_checked = false;
    QPointer<QWidget> m_watchedParent;
};

// The focus ring round a control that has the keyboard focus.
void drawFocusMark(QWidget* widget);

// Whether the user moved the focus with the keyboard (Tab or Shift+Tab), as
// opposed to a window handing it over: only then are controls marked or lit.
inline bool reachedByKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}
