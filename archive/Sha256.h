/*
 * Bytes go into a 64-byte block, and compress folds each full block into the eight-word state. hex
 * pads the last block and prints the state. Call add any number of times, then hex once: hex
 * changes the block and the state, so a second call or a later add does not give this input's
 * digest. m_used counts the bytes waiting in the block, and m_bytes counts every byte added, for
 * the length that hex writes.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace archive {

// SHA-256 (FIPS 180-4), for the full-text index's archive id. The id names
// the cache folder an index is kept in, and a disc chooses every byte that
// goes into it: a hash anyone can collide would let one disc hand its index
// to another.
class Sha256 {
public:
    void add(std::string_view bytes)
    {
        for (const char c : bytes) {
            // m_used is below 64 here, because compress sets it back to 0 as soon as a block
            // fills.
            m_block[m_used++] = static_cast<uint8_t>(c);
            if (m_used == 64)
                compress();
        }
        m_bytes += bytes.size();
    }

    // The digest in lower-case hex; the hash is spent afterwards.
    std::string hex()
    {
        const uint64_t bits = m_bytes * 8;
        m_block[m_used++] = 0x80;
        // The bit length takes the block's last 8 bytes. With 60 bytes buffered, 0x80 goes at 60
        // and m_used is 61, so that block is zero-filled and compressed, and the length goes in a
        // fresh block. With 55 bytes buffered, m_used becomes 56 and a single block is enough.
        if (m_used > 56) {
            while (m_used < 64)
                m_block[m_used++] = 0;
            compress();
        }
        while (m_used < 56)
            m_block[m_used++] = 0;
        // The length is written most significant byte first, in bytes 56 to 63.
        for (int i = 7; i >= 0; --i)
            m_block[m_used++] = static_cast<uint8_t>(bits >> (8 * i));
        compress();
        std::string out(64, '0');
        for (size_t i = 0; i < 8; ++i)
            std::snprintf(out.data() + 8 * i, 9, "%08x", static_cast<unsigned>(m_state[i]));
        return out;
    }

private:
    // This is only valid for n from 1 to 31, and every call here uses such an n.
    static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void compress()
    {
        static constexpr uint32_t K[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
        };
        uint32_t w[64];
        // The block is read as sixteen big-endian 32-bit words.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(m_block[4 * i]) << 24 | uint32_t(m_block[4 * i + 1]) << 16 | uint32_t(m_block[4 * i + 2]) << 8
                | uint32_t(m_block[4 * i + 3]);
        // The schedule is extended from 16 to 64 words, each one built from four earlier ones.
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const uint32_t add[8] = { a, b, c, d, e, f, g, h };
        for (int i = 0; i < 8; ++i)
            m_state[i] += add[i];
        // The next add starts filling an empty block.
        m_used = 0;
    }

    std::array<uint32_t, 8> m_state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
    std::array<uint8_t, 64> m_block {};
    size_t m_used = 0;
    // hex multiplies this by 8, so the bit length wraps only beyond 2^61 bytes.
    uint64_t m_bytes = 0;
};

} // namespace archive
