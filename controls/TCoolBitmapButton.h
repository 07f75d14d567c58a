#pragma once

#include "TColorList.h"
#include "controls/Events.h"

#include <QImage>
#include <QWidget>

// A push button drawn wholly from one bitmap. It takes the bitmap's size,
// shows it shifted by a pixel and darkened while pressed, answers Space and
// Enter, and takes the bitmap's shape when some colours count as transparent.
class TCoolBitmapButton : public QWidget {
    Q_OBJECT
public:
    explicit TCoolBitmapButton(QWidget* parent = nullptr);
    ~TCoolBitmapButton() override;

    const QImage& Bitmap() const { return m_bitmap; }
    void setBitmap(const QImage& bitmap);
    TColorList& Colors() { return m_colors; }
    void setColors(const TColorList& colors) { m_colors.Assign(colors); }
    bool Down() const { return m_down; }
    // Whether the button is drawn and clickable at all: not when every pixel
    // of its bitmap is transparent.
    bool hasShape() const { return !m_noShape; }
    bool ShadowEffect = true;

    TNotifyEvent OnMoseEnter, OnMouseLeave, OnClick;

    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void BitmapChanged();
    void ColorsChanged();
    void UpdateRegion();
    void scale(double factor);
    bool transparent(QRgb pixel) const;

    QImage m_bitmap;
    TColorList m_colors;
    bool m_down = false;
    bool m_destroying = false;
    bool m_mousePressed = false;
    bool m_noShape = false;       // colours make every pixel transparent
    bool m_keyboardFocus = false; // the focus came by Tab
};
