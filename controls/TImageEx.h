#pragma once

#include "controls/Events.h"

#include <QImage>
#include <QWidget>

#include <functional>

// A picture control that also reports when the pointer leaves it. Without a
// picture it draws nothing, so what lies beneath shows through.
class TImageEx : public QWidget {
    Q_OBJECT
public:
    explicit TImageEx(QWidget* parent = nullptr);

    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseMove;
    TMouseButtonEvent OnMouseUp;
    // Keyboard access: focus gained and lost, and Enter or Space pressed.
    TNotifyEvent OnFocusIn, OnFocusOut, OnActivate;
    // An arrow key pressed: where the focus goes is the owner's choice (a
    // picture menu picks the button that lies that way). Without a handler
    // the arrows move through the focus chain.
    std::function<void(QObject* sender, Qt::Key key)> OnArrowKey;
    int Tag = 0;
    // Whether the control answers Enter and Space (and a screen reader's
    // Press); activate() does what they do (on a menu button, what a click
    // does).
    bool canActivate() const { return static_cast<bool>(OnActivate); }
    void activate();
    // Why the control last took the focus.
    Qt::FocusReason focusInReason() const { return m_focusInReason; }

    // The picture control's properties: Stretch scales the picture to the
    // control, Center centres it, Transparent leaves out the pixels of the
    // picture's bottom-left colour, AutoSize sizes the control to the picture.
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool Center() const { return m_center; }
    void setCenter(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    void clearPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportMouseUp(Qt::MouseButton button, const QPoint& pos);
    void pictureChanged();
    QImage m_picture;
    QImage m_shown; // the picture as drawn: with its transparent colour left out
    bool m_stretch = false, m_center = false, m_transparent = false, m_autoSize = false;
    Qt::FocusReason m_focusInReason = Qt::OtherFocusReason;
};
