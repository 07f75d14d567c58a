#pragma once

#include "gfx/Bitmap.h"


#include <functional>
#include <memory>

// A picture container: holds one graphic (or none) and reports changes.
class TPicture {
public:
    std::function<void()> OnChange;

    bool hasGraphic() const { return m_graphic && !m_graphic->isEmpty(); }
    const gfx::Bitmap* graphic() const { return m_graphic.get(); }
    // The graphic itself, never changed once held: a transition composes
    // from it while the picture may already hold the next one.
    std::shared_ptr<const gfx::Bitmap> sharedGraphic() const { return m_graphic; }
    int32_t width() const { return m_graphic ? m_graphic->width() : 0; }
    int32_t height() const { return m_graphic ? m_graphic->height() : 0; }

    void Assign(const TPicture* other);
    void setGraphic(gfx::Bitmap bitmap);
    void clear();

private:
    void changed();
    std::shared_ptr<const gfx::Bitmap> m_graphic;
};
