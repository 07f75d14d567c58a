#pragma once

#include <QRect>
#include <QVariant>
#include <QWidget>

// Every screen is laid out for 800 x 600 pixels. Full screen it shows that
// layout scaled (see app/FullScreen.h): each control's place, size and font
// multiplied by the window's factor. A control that draws pictures in the
// layout's pixels draws them at that factor, and one that works in the
// layout's coordinates asks for its place there.
namespace design {

inline constexpr char ScaleProperty[] = "discfront.designScale";       // on the window
inline constexpr char ClientProperty[] = "discfront.designClient";     // on the window
inline constexpr char LayoutProperty[] = "discfront.designLayout";     // on the window
inline constexpr char GeometryProperty[] = "discfront.designGeometry"; // on a scaled control
// On a control that sizes its own text by the factor (with a zoom of its own).
inline constexpr char OwnFontProperty[] = "discfront.designOwnFont";

// The factor the window of `widget` shows its layout at (1 in its own
// 800 x 600 window).
inline qreal scale(const QWidget* widget)
{
    const QVariant v = widget->window()->property(ScaleProperty);
    return v.isValid() && v.toReal() > 0 ? v.toReal() : 1.0;
}

// Where `widget` lies in the layout: its place as laid out, whatever its
// window's factor.
inline QRect geometry(const QWidget* widget)
{
    const QVariant v = widget->property(GeometryProperty);
    return v.isValid() ? v.toRect() : widget->geometry();
}

// The size of the layout `window` shows: its own size, unless scaled.
inline QSize layoutSize(const QWidget* window)
{
    const QVariant v = window->property(LayoutProperty);
    return v.isValid() ? v.toSize() : window->size();
}

// The part of `window` its layout fills: the whole window but full screen,
// where black bars may lie beside or above and below it.
inline QRect clientArea(const QWidget* window)
{
    const QVariant v = window->property(ClientProperty);
    return v.isValid() ? v.toRect() : window->rect();
}

} // namespace design
