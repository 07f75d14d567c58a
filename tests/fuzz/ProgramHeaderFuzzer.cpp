// Any bytes as a disc's program and as a CD's volume descriptor: the kind of
// program and the volume's name come back without reading past the bytes.
#include "disc/ProgramKind.h"
#include "disc/Volume.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class Bytes final : public disc::File {
public:
    Bytes(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    uint64_t size() const override { return m_size; }
    disc::Result<size_t> readAt(uint64_t offset, char* into, size_t length) const override
    {
        if (offset >= m_size)
            return size_t(0);
        const size_t n = std::min<uint64_t>(length, m_size - offset);
        std::memcpy(into, m_data + offset, n);
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)disc::programKind(Bytes(data, size));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto name = disc::volumeNameOf(bytes))
        if (name->label.size() > 3 * 16)
            __builtin_trap(); // 16 UCS-2 characters, 3 bytes each at most
    return 0;
}
