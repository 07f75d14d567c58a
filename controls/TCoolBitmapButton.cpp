#include "TCoolBitmapButton.h"

#include "ControlAccessibility.h"
#include "DesignScale.h"
#include "TBULabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TCoolBitmapButton::TCoolBitmapButton(QWidget* parent)
    : QWidget(parent)
{
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground); // the background is never erased
    m_colors.sender = this;
    m_colors.OnChange = [this](QObject*) { ColorsChanged(); };
    controls::installAccessibility();
}

TCoolBitmapButton::~TCoolBitmapButton()
{
    m_destroying = true;
    m_colors.OnChange = nullptr;
}

void TCoolBitmapButton::setBitmap(const QImage& bitmap)
{
    m_bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    BitmapChanged();
}

void TCoolBitmapButton::BitmapChanged()
{
    // A new bitmap starts without transparent colours.
    m_colors.Clear();
    if (!m_bitmap.isNull())
        resize(m_bitmap.size());
    update();
}

void TCoolBitmapButton::ColorsChanged()
{
    UpdateRegion();
    update();
}

bool TCoolBitmapButton::transparent(QRgb pixel) const
{
    return m_colors.IndexOf(TColorList::fromRgb(pixel)) >= 0;
}

void TCoolBitmapButton::UpdateRegion()
{
    if (m_destroying)
        return;
    if (m_colors.Count() == 0 || m_bitmap.isNull()) {
        m_noShape = false;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        clearMask();
        return;
    }
    // Every run of non-transparent pixels of a row joins the shape (all
    // columns, the last one included).
    QRegion shape;
    for (int y = 0; y < m_bitmap.height(); ++y) {
        int x = 0;
        while (x < m_bitmap.width()) {
            const int start = x;
            while (x < m_bitmap.width() && !transparent(m_bitmap.pixel(x, y)))
                ++x;
            if (x > start)
                shape += QRect(start, y, x - start, 1);
            ++x;
        }
    }
    // Every pixel transparent: nothing to draw and nothing to click (an empty
    // mask would mean no mask at all to Qt).
    m_noShape = shape.isEmpty();
    setAttribute(Qt::WA_TransparentForMouseEvents, m_noShape);
    // The shape is the bitmap's, in the layout's pixels (see paintEvent).
    const qreal f = design::scale(this);
    if (f != 1.0 && !m_noShape)
        shape = QTransform::fromScale(f, f).map(shape);
    if (m_noShape)
        clearMask();
    else
        setMask(shape);
}

void TCoolBitmapButton::scale(double factor)
{
    // The bitmap itself changes; its change handling must not run for this.
    for (int y = 0; y < m_bitmap.height(); ++y) {
        uchar* row = m_bitmap.scanLine(y);
        for (int x = 0; x < m_bitmap.width(); ++x) {
            if (transparent(m_bitmap.pixel(x, y)))
                continue;
            for (int k = 0; k < 3; ++k) {
                const double v = std::nearbyint(row[3 * x + k] * factor); // halves to even
                row[3 * x + k] = static_cast<uchar>(std::min(255.0, v));  // lightening may overshoot
            }
        }
    }
}

void TCoolBitmapButton::paintEvent(QPaintEvent*)
{
    if (m_bitmap.isNull() || m_noShape)
        return;
    {
        QPainter painter(this);
        // Full screen the bitmap is drawn at the window's factor, smoothly.
        const qreal f = design::scale(this);
        if (f != 1.0) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(f, f);
        }
        painter.drawImage(m_down ? QPoint(1, 1) : QPoint(0, 0), m_bitmap);
    }
    // Reached by Tab, the button says so: Space or Enter would press it.
    if (hasFocus() && m_keyboardFocus) {
        QPainter painter(this);
        controls::drawFocusRing(painter, rect(), m_down ? QImage() : m_bitmap);
    }
}

void TCoolBitmapButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Shown at another factor (full screen or back): its shape follows.
    if (m_colors.Count() > 0)
        UpdateRegion();
}

void TCoolBitmapButton::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = reachedByKeyboard(event->reason());
    QWidget::focusInEvent(event);
    update();
}

void TCoolBitmapButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

void TCoolBitmapButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    fire(OnMoseEnter, this);
}

void TCoolBitmapButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    fire(OnMouseLeave, this);
}

void TCoolBitmapButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_mousePressed = true;
    setFocus(Qt::MouseFocusReason);
    if (ShadowEffect)
        scale(0.88);
    m_down = true;
    update();
}

void TCoolBitmapButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (ShadowEffect)
        scale(1 / 0.88);
    m_down = false;
    update();
    const bool click = event->button() == Qt::LeftButton && m_mousePressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_mousePressed = false;
    if (click)
        Click();
}

void TCoolBitmapButton::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    const bool key = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_down || !key || m_noShape)
        return;
    if (ShadowEffect)
        scale(0.88);
    m_down = true;
    update();
}

void TCoolBitmapButton::keyReleaseEvent(QKeyEvent* event)
{
    QWidget::keyReleaseEvent(event);
    const bool key = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!m_down || !key || event->isAutoRepeat())
        return;
    if (ShadowEffect)
        scale(1 / 0.88);
    m_down = false;
    update();
    Click();
}

void TCoolBitmapButton::Click()
{
    fire(OnClick, this);
}
