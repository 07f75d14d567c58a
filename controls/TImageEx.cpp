#include "TImageEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TImageEx::TImageEx(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void TImageEx::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TImageEx::clearPicture()
{
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    update();
}

void TImageEx::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    ++m_paints;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void TImageEx::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TImageEx::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(this, event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
}

void TImageEx::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release belongs to the image where the button went down (the
    // pointer is captured meanwhile); any other release to the image under
    // the pointer, if there is one.
    if (event->button() == Qt::LeftButton) {
        reportMouseUp(event->button(), event->position().toPoint());
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (auto* under = qobject_cast<TImageEx*>(QApplication::widgetAt(global)))
        under->reportMouseUp(event->button(), under->mapFromGlobal(global));
}

void TImageEx::reportMouseUp(Qt::MouseButton button, const QPoint& pos)
{
    if (OnMouseUp)
        OnMouseUp(this, button, pos.x(), pos.y());
}

void TImageEx::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (OnFocusIn)
        OnFocusIn(this);
}

void TImageEx::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (OnFocusOut)
        OnFocusOut(this);
}

void TImageEx::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (OnActivate) {
            OnActivate(this);
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextChild();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
