#include "TImageEx.h"

#include "ControlAccessibility.h"
#include "DesignScale.h"
#include "TBULabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TImageEx::TImageEx(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    controls::installAccessibility();
}

void TImageEx::activate()
{
    fire(OnActivate, this);
}

void TImageEx::setPicture(const QImage& picture)
{
    m_picture = picture;
    pictureChanged();
}

void TImageEx::clearPicture()
{
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    pictureChanged();
}

void TImageEx::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void TImageEx::setCenter(bool on)
{
    m_center = on;
    update();
}

void TImageEx::setTransparent(bool on)
{
    m_transparent = on;
    pictureChanged();
}

void TImageEx::setAutoSize(bool on)
{
    m_autoSize = on;
    pictureChanged();
}

void TImageEx::pictureChanged()
{
    m_shown = m_picture;
    if (m_transparent && !m_picture.isNull()) {
        const QRgb key = m_picture.pixel(0, m_picture.height() - 1) & RGB_MASK;
        m_shown = m_picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < m_shown.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
            for (int x = 0; x < m_shown.width(); ++x)
                if ((row[x] & RGB_MASK) == key)
                    row[x] = 0;
        }
    }
    if (m_autoSize && !m_picture.isNull())
        resize(m_picture.size());
    update();
}

void TImageEx::paintEvent(QPaintEvent*)
{
    // Reached from the keyboard, the control is ringed: lit or not, the
    // picture beneath stays as it is but for the ring's two lines.
    const bool ringed = hasFocus() && reachedByKeyboard(m_focusInReason);
    if (m_shown.isNull() && !ringed)
        return;
    QPainter painter(this);
    // The picture is in the layout's pixels: full screen it is drawn at the
    // window's factor, smoothly.
    const qreal f = design::scale(this);
    if (!m_shown.isNull()) {
        const QSizeF shown = QSizeF(m_shown.size()) * f;
        if (f != 1.0)
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_stretch)
            painter.drawImage(rect(), m_shown);
        else if (f != 1.0 && m_shown.size() == design::geometry(this).size())
            painter.drawImage(rect(), m_shown); // a picture of the control's own size fills it
        else if (m_center)
            painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), m_shown);
        else
            painter.drawImage(QRectF(QPointF(0, 0), shown), m_shown);
    }
    if (ringed)
        controls::drawFocusRing(painter, rect(), m_stretch || m_center || f != 1.0 ? QImage() : m_shown);
}

void TImageEx::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fire(OnMouseLeave, this);
}

void TImageEx::mouseMoveEvent(QMouseEvent* event)
{
    fire(OnMouseMove, this, event->buttons(), event->position().toPoint().x(), event->position().toPoint().y());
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
    fire(OnMouseUp, this, button, pos.x(), pos.y());
}

void TImageEx::focusInEvent(QFocusEvent* event)
{
    m_focusInReason = event->reason();
    QWidget::focusInEvent(event);
    update();
    fire(OnFocusIn, this);
}

void TImageEx::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
    fire(OnFocusOut, this);
}

void TImageEx::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (OnActivate) {
            // A held key is one press: its repeats would choose again on
            // whatever the first press opened.
            if (!event->isAutoRepeat())
                activate();
            return;
        }
        break;
    default:
        break;
    }
    if (OnArrowKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Up:
            fire(OnArrowKey, this, static_cast<Qt::Key>(event->key()));
            return;
        default:
            break;
        }
    }
    switch (event->key()) {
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
