#include "Bitmap.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/mman.h>

namespace gfx {

namespace {

// A frame's worth of pixels is mapped with its pages made at once: the
// system's one pass is several times quicker than taking a fault on each of
// its few hundred pages as they are first written. Smaller blocks come from
// the heap, and so does everything in builds that check memory use (their
// checks watch the heap).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t LeastMapped = SIZE_MAX;
#else
constexpr size_t LeastMapped = size_t(1) << 20;
#endif

} // namespace

uint8_t* allocatePixels(size_t n)
{
    if (n < LeastMapped)
        return static_cast<uint8_t*>(::operator new(n));
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

bool pixelsComeZeroed(size_t n)
{
    return n >= LeastMapped; // fresh pages from the system
}

void freePixels(uint8_t* p, size_t n) noexcept
{
    if (n < LeastMapped)
        ::operator delete(p);
    else
        munmap(p, n);
}

bool Bitmap::sizeAllowed(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= MaxSide && height <= MaxSide
        && width * height <= MaxPixels;
}

Bitmap::Bitmap(int32_t width, int32_t height, Color fill)
{
    resize(width, height, fill);
}

Color Bitmap::pixel(int32_t x, int32_t y) const
{
    assert(rect().contains(x, y));
    const uint8_t* p = scanLine(y) + 3 * static_cast<size_t>(x);
    return { p[2], p[1], p[0] };
}

void Bitmap::setPixel(int32_t x, int32_t y, Color c)
{
    assert(rect().contains(x, y));
    uint8_t* p = scanLine(y) + 3 * static_cast<size_t>(x);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

void Bitmap::resize(int32_t width, int32_t height, Color fill)
{
    if (!sizeAllowed(width, height))
        throw std::length_error("picture size " + std::to_string(width) + "x"
                                + std::to_string(height) + " is too large");
    if (width == m_width && height == m_height)
        return;
    Bitmap old = std::move(*this);
    m_width = width;
    m_height = height;
    // Round the row up to 4 bytes and keep at least 4 bytes of slack.
    m_stride = width == 0 ? 0 : ((static_cast<size_t>(width) * 3 + 4 + 3) & ~size_t(3));
    const size_t bytes = m_stride * static_cast<size_t>(height);
    m_data = decltype(m_data)(bytes);
    // Every byte, the row slack included, starts as zero; a frame's worth
    // of pages is zero already, and writing it twice showed in start-up.
    if (bytes != 0 && !pixelsComeZeroed(bytes))
        std::memset(m_data.data(), 0, bytes);
    if (fill != Color {})
        this->fill(fill);
    draw(old, 0, 0);
}

void Bitmap::fill(Color c)
{
    fillRect(rect(), c);
}

void Bitmap::fillRect(Rect r, Color c)
{
    r = r.intersected(rect());
    if (r.isEmpty())
        return;
    uint8_t* first = scanLine(r.top) + 3 * static_cast<size_t>(r.left);
    for (int32_t x = 0; x < r.width(); ++x) {
        first[3 * x] = c.b;
        first[3 * x + 1] = c.g;
        first[3 * x + 2] = c.r;
    }
    const size_t bytes = 3 * static_cast<size_t>(r.width());
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(scanLine(y) + 3 * static_cast<size_t>(r.left), first, bytes);
}

void Bitmap::draw(const Bitmap& src, int32_t x, int32_t y)
{
    const Rect target = src.rect().translated(x, y).intersected(rect());
    if (target.isEmpty())
        return;
    const size_t bytes = 3 * static_cast<size_t>(target.width());
    for (int32_t ty = target.top; ty < target.bottom; ++ty)
        std::memcpy(scanLine(ty) + 3 * static_cast<size_t>(target.left),
                    src.scanLine(ty - y) + 3 * static_cast<size_t>(target.left - x), bytes);
}

bool operator==(const Bitmap& a, const Bitmap& b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true; // no pixels to differ (and possibly no rows to look at)
    const size_t bytes = 3 * static_cast<size_t>(a.m_width);
    for (int32_t y = 0; y < a.m_height; ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace gfx
