#include "TPicture.h"

#include "platform/adapters/DiscError.h"
#include "platform/adapters/ErrorText.h"
#include "platform/pictures/PictureFile.h"

void TPicture::LoadFromFile(const QString& path)
{
    auto picture = platform::loadPicture(path);
    if (!picture)
        throw platform::DiscError(platform::errorText(picture));
    setGraphic(std::move(*picture));
}

void TPicture::Assign(const TPicture* other)
{
    if (!other || !other->m_graphic) {
        clear();
        return;
    }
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
