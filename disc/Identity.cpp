/*
 * Computes a fingerprint of a disc from what it holds. Each key path's name goes into a 128-bit
 * hash. For a file that cannot be opened, a dash follows; otherwise its size follows, then the
 * bytes of its first and last pieces, with a "!" for a piece that cannot be read. The result is
 * printed as 32 hex digits after "content:".
 */
#include "Identity.h"

#include "Layout.h"
#include "Limits.h"

#include <cstdio>
#include <vector>

namespace disc {

namespace {

// Two FNV-1a hashes with different starts: 128 bits, for telling discs apart
// (not for security: nothing is kept secret by it).
struct Hash {
    uint64_t a = 1469598103934665603ULL, b = 0x84222325cbf29ce4ULL ^ 0x5bd1e995ULL;
    void add(const char* bytes, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            a = (a ^ uint8_t(bytes[i])) * 1099511628211ULL;
            b = (b ^ uint8_t(bytes[i])) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
        }
    }
    // Adds the terminating NUL too, so consecutive texts such as "ab","c" and "a","bc" hash
    // differently.
    void add(const std::string& text) { add(text.data(), text.size() + 1); }
};

constexpr size_t PieceBytes = 64 * 1024;

} // namespace

std::string contentIdentity(const Disc& disc)
{
    std::vector<const char*> keys;
    for (const auto& year : layout::Years)
        keys.push_back(year.index);
    keys.push_back(layout::MainButtonMap);
    keys.push_back(layout::PartnerButtonMap);

    Hash hash;
    bool any = false;
    std::vector<char> piece(PieceBytes);
    for (const char* key : keys) {
        hash.add(key);
        // UINT64_MAX puts no size cap on opening.
        const auto opened = disc.open(key, UINT64_MAX);
        if (!opened) {
            hash.add("-");
            continue;
        }
        const File& file = **opened;
        const uint64_t size = file.size();
        hash.add(std::to_string(size));
        // Reads at 0 and at size minus 64 KiB. A file of 100000 bytes is read at 0 and at 34464,
        // while one of 64 KiB or less is read twice at 0.
        for (const uint64_t at : { uint64_t(0), size > PieceBytes ? size - PieceBytes : 0 }) {
            const auto read = file.readAt(at, piece.data(), piece.size());
            if (!read) {
                hash.add("!");
                continue;
            }
            hash.add(piece.data(), *read);
        }
        any = true;
    }
    if (!any)
        return {};
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(hash.a),
        static_cast<unsigned long long>(hash.b));
    return std::string("content:") + hex;
}

} // namespace disc
