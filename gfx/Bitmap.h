#pragma once

#include "Rect.h"

#include <cstddef>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace gfx {

// Pixel memory (see Bitmap.cpp for why large blocks are mapped whole).
// Its bytes are not set, except that a block of `n` bytes for which
// pixelsComeZeroed(n) holds is all zeros.
uint8_t* allocatePixels(size_t n);
void freePixels(uint8_t* p, size_t n) noexcept;
bool pixelsComeZeroed(size_t n);

template<typename T>
struct PixelAllocator {
    static_assert(sizeof(T) == 1, "pixel memory is bytes");
    using value_type = T;
    PixelAllocator() = default;
    template<typename U>
    PixelAllocator(const PixelAllocator<U>&) { }
    T* allocate(size_t n) { return reinterpret_cast<T*>(allocatePixels(n)); }
    void deallocate(T* p, size_t n) noexcept { freePixels(reinterpret_cast<uint8_t*>(p), n); }
    // Made without a value: the bitmap sets what needs setting.
    template<typename U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template<typename U, typename... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
    template<typename U>
    friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) { return true; }
};

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// A 24-bit picture: three bytes a pixel in blue, green, red order, rows
// `stride()` bytes apart. Every row has at least four bytes of slack after its
// last pixel, so inner loops may move a pixel with one 32-bit load and store.
class Bitmap {
public:
    // Larger pictures are refused before anything is allocated, so a crafted
    // file header cannot exhaust memory.
    static constexpr int32_t MaxSide = 16384;
    static constexpr int64_t MaxPixels = 64 * 1024 * 1024;
    static bool sizeAllowed(int64_t width, int64_t height);

    Bitmap() = default;
    Bitmap(int32_t width, int32_t height, Color fill = {});

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    Size size() const { return { m_width, m_height }; }
    Rect rect() const { return { 0, 0, m_width, m_height }; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    size_t stride() const { return m_stride; }

    uint8_t* scanLine(int32_t y)
    {
        assert(y >= 0 && y < m_height);
        return m_data.data() + static_cast<size_t>(y) * m_stride;
    }
    const uint8_t* scanLine(int32_t y) const
    {
        assert(y >= 0 && y < m_height);
        return m_data.data() + static_cast<size_t>(y) * m_stride;
    }

    Color pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, Color c);

    // Resizes keeping the pixels that stay inside; the area that the resize adds
    // is filled with `fill`. Throws std::length_error for a refused size.
    void resize(int32_t width, int32_t height, Color fill = {});
    void fill(Color c);
    void fillRect(Rect r, Color c);

    // Copies `src` unscaled with its top-left at (x, y), clipped to both bitmaps.
    void draw(const Bitmap& src, int32_t x = 0, int32_t y = 0);

    friend bool operator==(const Bitmap& a, const Bitmap& b);

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    size_t m_stride = 0;
    std::vector<uint8_t, PixelAllocator<uint8_t>> m_data;
};

} // namespace gfx
