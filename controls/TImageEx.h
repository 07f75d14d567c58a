#pragma once

#include "platform/Events.h"

#include <QImage>
#include <QWidget>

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
    int Tag = 0;

    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    void clearPicture();
    int paints() const { return m_paints; }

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
    QImage m_picture;
    int m_paints = 0;
};
