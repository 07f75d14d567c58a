// Any bytes as a page of the disc: the text the full-text index takes from
// it stays within its cap, is UTF-8, and has no blank at either end nor two
// in a row.
#include "archive/PageText.h"
#include "archive/FullTextLimits.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || length > text.size() - at)
            return false;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = archive::pageText({ reinterpret_cast<const char*>(data), size });
    if (text.size() > archive::limits::PageTextBytes || !isUtf8(text))
        std::abort();
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        std::abort();
    if (text.find("  ") != std::string::npos)
        std::abort();
    return 0;
}
