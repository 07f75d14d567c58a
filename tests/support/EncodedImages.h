// Encoded disc images (.ecm, .isz) written from the published facts of their
// formats, for the tests and the benchmarks: the readers in disc/ share no
// code with these writers.
#pragma once

#include <bzlib.h>
#include <cstdint>
#include <string>
#include <zlib.h>

namespace encoded {

// An ECM record header: the type, then count - 1 in 5 bits and 7 bits a byte.
inline std::string ecmHeader(uint8_t type, uint32_t countLessOne)
{
    std::string out;
    uint32_t v = countLessOne;
    uint8_t c = uint8_t(type | (v & 0x1F) << 2);
    v >>= 5;
    out += char(c | (v ? 0x80 : 0));
    while (v) {
        const uint8_t b = uint8_t(v & 0x7F);
        v >>= 7;
        out += char(b | (v ? 0x80 : 0));
    }
    return out;
}

// A raw image as ECM: Mode 1 sectors as address + data, Mode 2 ones as their
// sync and header raw, then subheader + data; anything else raw. Runs of one
// kind go in one record.
inline std::string ecm(const std::string& raw)
{
    std::string out("ECM\0", 4);
    int runType = -1;
    uint32_t runCount = 0;
    std::string runBytes;
    const auto flush = [&] {
        if (runCount > 0)
            out += ecmHeader(uint8_t(runType), runCount - 1) + runBytes;
        runType = -1;
        runCount = 0;
        runBytes.clear();
    };
    const auto add = [&](int type, uint32_t count, const std::string& bytes) {
        if (type != runType)
            flush();
        runType = type;
        runCount += count;
        runBytes += bytes;
    };
    static const std::string sync("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0", 12);
    size_t at = 0;
    for (; at + 2352 <= raw.size(); at += 2352) {
        const std::string frame = raw.substr(at, 2352);
        if (frame.compare(0, 12, sync) != 0) {
            add(0, 2352, frame);
        } else if (frame[15] == 1) {
            add(1, 1, frame.substr(12, 3) + frame.substr(16, 2048));
        } else {
            add(0, 16, frame.substr(0, 16));
            const bool form2 = (frame[18] & 0x20) != 0;
            add(form2 ? 3 : 2, 1, frame.substr(16, 4) + frame.substr(24, form2 ? 2324 : 2048));
        }
    }
    if (at < raw.size())
        add(0, uint32_t(raw.size() - at), raw.substr(at));
    flush();
    return out + ecmHeader(0, 0xFFFFFFFFu) + std::string(4, '\0');
}

// An image as UltraISO's .isz: chunks of `chunkBytes`, all-zero ones left
// out, the others by turns zlib, bzip2 (its "BZh" blanked, as UltraISO
// stores it) and stored; the table of lengths XOR-ed with its key.
inline std::string isz(
    std::string image, uint32_t sectorBytes, uint32_t chunkBytes, int pointerBytes)
{
    image.resize((image.size() + sectorBytes - 1) / sectorBytes * sectorBytes, '\0');
    const size_t count = (image.size() + chunkBytes - 1) / chunkBytes;
    std::string table, data;
    for (size_t i = 0; i < count; ++i) {
        const std::string chunk = image.substr(i * chunkBytes, chunkBytes);
        uint64_t kind = 1;
        std::string stored = chunk;
        if (chunk.find_first_not_of('\0') == std::string::npos) {
            kind = 0;
            stored.clear();
        } else if (i % 3 == 0) {
            kind = 2;
            uLongf n = compressBound(uLong(chunk.size()));
            stored.assign(n, '\0');
            compress2(reinterpret_cast<Bytef*>(stored.data()), &n,
                reinterpret_cast<const Bytef*>(chunk.data()), uLong(chunk.size()), 9);
            stored.resize(n);
        } else if (i % 3 == 1) {
            kind = 3;
            unsigned n = unsigned(chunk.size() + chunk.size() / 100 + 600);
            stored.assign(n, '\0');
            BZ2_bzBuffToBuffCompress(stored.data(), &n, const_cast<char*>(chunk.data()),
                unsigned(chunk.size()), 9, 0, 0);
            stored.resize(n);
            stored.replace(0, 3, std::string(3, '\0'));
        }
        const uint64_t entry = kind << (pointerBytes * 8 - 2) | stored.size();
        for (int b = 0; b < pointerBytes; ++b)
            table += char(entry >> (8 * b));
        data += stored;
    }
    const unsigned char key[4] = { 0xb6, 0x8c, 0xa5, 0xde };
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = char(table[i] ^ key[i % 4]);
    std::string h(48, '\0');
    const auto le = [&h](size_t at, uint64_t v, int bytes) {
        for (int b = 0; b < bytes; ++b)
            h[at + b] = char(v >> (8 * b));
    };
    h.replace(0, 4, "IsZ!");
    le(4, 48, 1);
    le(5, 1, 1);
    le(10, sectorBytes, 2);
    le(12, image.size() / sectorBytes, 4);
    le(25, count, 4);
    le(29, chunkBytes, 4);
    le(33, pointerBytes, 1);
    le(35, 48, 4);
    le(43, 48 + table.size(), 4);
    return h + table + data;
}

} // namespace encoded
