/*
 * Holds one shared, read-only graphic and calls OnChange after every assign, set or clear, even
 * when nothing changed.
 */
#include "TPicture.h"

void TPicture::Assign(const TPicture* other)
{
    if (!other || !other->m_graphic) {
        clear();
        return;
    }
    // Shares the other picture's graphic rather than copying it.
    m_graphic = other->m_graphic;
    changed();
}

void TPicture::setGraphic(gfx::Bitmap bitmap)
{
    m_graphic = std::make_shared<const gfx::Bitmap>(std::move(bitmap));
    changed();
}

void TPicture::clear()
{
    m_graphic.reset();
    changed();
}

void TPicture::changed()
{
    if (OnChange)
        OnChange();
}
