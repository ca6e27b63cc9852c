// AES-256 block cipher and counter mode. The S-box is computed at compile time
// from its definition (multiplicative inverse in GF(2^8), then the affine map)
// rather than typed in, so a slip in a 256-entry table cannot creep in.
#include "core/aes256.h"

#include <array>
#include <cstring>

namespace tessary {
namespace {

constexpr int kRounds = 14;
constexpr int kKeyWords = 8;  // Nk for a 256-bit key

// Multiplies by two in GF(2^8). A set top bit would leave the byte after the shift, so 0x1b is
// XORed in to reduce the result: 0x57 gives 0xae, and 0xae gives 0x15c, then 0x147, cut to 0x47 by
// the cast.
constexpr std::uint8_t xtime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication in which adding is XOR: a doubles on every pass and joins r where b
// has a set bit. gmul(3, 7) gathers 3, 6 and 12, which XOR to 9.
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

// The shift promotes x to int, so the cast has to drop the bits above the eighth. Callers here
// pass s from 1 to 4.
constexpr std::uint8_t rotl8(std::uint8_t x, int s)
{
    return static_cast<std::uint8_t>((x << s) | (x >> (8 - s)));
}

constexpr std::array<std::uint8_t, 256> makeSbox()
{
    std::array<std::uint8_t, 256> box{};
    // x and y are int because a byte counter would wrap before reaching 256 and the loop would
    // never end.
    for (int x = 0; x < 256; ++x) {
        std::uint8_t inv = 0;
        // Zero has no inverse. inv stays 0 for it, which makes box[0] just the constant 0x63.
        if (x != 0) {
            // Tries each candidate until the product is 1. For x = 1 that is y = 1 at once, and
            // the map below gives 0x1f ^ 0x63 = 0x7c.
            for (int y = 1; y < 256; ++y) {
                if (gmul(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
                    inv = static_cast<std::uint8_t>(y);
                    break;
                }
            }
        }
        box[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
            inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    }
    return box;
}

constexpr std::array<std::uint8_t, 256> kSbox = makeSbox();
// A slip in xtime, gmul, rotl8 or makeSbox that alters one of these four entries stops the build.
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7c && kSbox[0x53] == 0xed
                  && kSbox[0xff] == 0x16,
              "AES S-box");

// Round constants for the words that need one (i / Nk = 1..7).
constexpr std::uint8_t kRcon[8] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

using State = std::uint8_t[16];  // column-major: state[4 * column + row]

// round runs from 0 to 14; the last one reads bytes 224 to 239, the end of the 240-byte schedule.
void addRoundKey(State s, const std::uint8_t* roundKey, int round)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= roundKey[16 * round + i];
}

void subBytes(State s)
{
    for (int i = 0; i < 16; ++i)
        s[i] = kSbox[s[i]];
}

// Row r moves left by r columns, wrapping round: for r = 1 and c = 3, t[13] takes s[1]. The copy t
// is needed because writing in place would overwrite bytes that are still to be read.
void shiftRows(State s)
{
    std::uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[4 * c + r] = s[4 * ((c + r) % 4) + r];
    std::memcpy(s, t, 16);
}

void mixColumns(State s)
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t* col = s + 4 * c;
        // All four inputs are saved first, since each output byte depends on the whole old column.
        // xtime(a) ^ a is a times three.
        const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<std::uint8_t>(xtime(a0) ^ (xtime(a1) ^ a1) ^ a2 ^ a3);
        col[1] = static_cast<std::uint8_t>(a0 ^ xtime(a1) ^ (xtime(a2) ^ a2) ^ a3);
        col[2] = static_cast<std::uint8_t>(a0 ^ a1 ^ xtime(a2) ^ (xtime(a3) ^ a3));
        col[3] = static_cast<std::uint8_t>((xtime(a0) ^ a0) ^ a1 ^ a2 ^ xtime(a3));
    }
}

void encryptBlock(State s, const std::uint8_t* roundKey)
{
    addRoundKey(s, roundKey, 0);
    for (int round = 1; round < kRounds; ++round) {
        subBytes(s);
        shiftRows(s);
        mixColumns(s);
        addRoundKey(s, roundKey, round);
    }
    // The last round has no mixColumns, so it stands outside the loop. Adding it would give output
    // that no other AES implementation could decrypt.
    subBytes(s);
    shiftRows(s);
    addRoundKey(s, roundKey, kRounds);
}

// The counter block is one 128-bit big-endian number; all 0xFF wraps to zero.
void incrementCounter(std::uint8_t iv[kAesBlockLen])
{
    // Carries from the last byte towards the first and stops at the first byte that did not wrap:
    // an ending of 00 ff becomes 01 00.
    for (int i = static_cast<int>(kAesBlockLen) - 1; i >= 0; --i) {
        if (++iv[i] != 0)
            break;
    }
}

}  // namespace

void KeyExpansion(std::uint8_t roundKey[kAesKeyExpSize], const std::uint8_t key[kAesKeyLen])
{
    constexpr int kWords = 4 * (kRounds + 1);  // 60
    std::memcpy(roundKey, key, kAesKeyLen);
    // Each new word is the word eight places back XORed with t, a copy of the previous word that
    // is transformed at every fourth index. i ends at 59, so the kRcon index stays within 1 to 7.
    for (int i = kKeyWords; i < kWords; ++i) {
        std::uint8_t t[4];
        std::memcpy(t, roundKey + 4 * (i - 1), 4);
        if (i % kKeyWords == 0) {
            // t[0] is overwritten on the next line, but its old value is still needed for t[3].
            const std::uint8_t first = t[0];  // RotWord, then SubWord, then Rcon
            t[0] = static_cast<std::uint8_t>(kSbox[t[1]] ^ kRcon[i / kKeyWords]);
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
        } else if (i % kKeyWords == 4) {
            for (std::uint8_t& b : t)
                b = kSbox[b];
        }
        for (int j = 0; j < 4; ++j)
            roundKey[4 * i + j] = static_cast<std::uint8_t>(roundKey[4 * (i - kKeyWords) + j] ^ t[j]);
    }
}

// Leaves Iv as it was, so a counter block must be set with AES_ctx_set_iv before
// AES_CTR_xcrypt_buffer reads it.
void AES_init_ctx(AES_ctx* ctx, const std::uint8_t key[kAesKeyLen])
{
    KeyExpansion(ctx->RoundKey, key);
}

void AES_init_ctx_iv(AES_ctx* ctx, const std::uint8_t key[kAesKeyLen],
                     const std::uint8_t iv[kAesBlockLen])
{
    KeyExpansion(ctx->RoundKey, key);
    std::memcpy(ctx->Iv, iv, kAesBlockLen);
}

// Keeps the round keys and only moves the keystream position. The same key and counter block give
// the same keystream again, so a pair must not serve two messages.
void AES_ctx_set_iv(AES_ctx* ctx, const std::uint8_t iv[kAesBlockLen])
{
    std::memcpy(ctx->Iv, iv, kAesBlockLen);
}

void AES_CTR_xcrypt_buffer(AES_ctx* ctx, std::uint8_t* buf, std::size_t length)
{
    std::uint8_t block[kAesBlockLen];
    for (std::size_t done = 0; done < length; done += kAesBlockLen) {
        std::memcpy(block, ctx->Iv, kAesBlockLen);
        encryptBlock(block, ctx->RoundKey);
        // The counter advances once per block, even for a partial one. A 20-byte buffer uses n =
        // 16, then n = 4, and leaves Iv two higher; length 0 leaves it unchanged.
        incrementCounter(ctx->Iv);
        const std::size_t n = length - done < kAesBlockLen ? length - done : kAesBlockLen;
        for (std::size_t i = 0; i < n; ++i)
            buf[done + i] ^= block[i];
    }
    // The volatile pointer keeps the compiler from dropping these stores as dead, which would
    // leave keystream on the stack.
    volatile std::uint8_t* v = block;
    for (std::size_t i = 0; i < kAesBlockLen; ++i)
        v[i] = 0;
}

void AES_ctx_wipe(AES_ctx* ctx)
{
    if (!ctx)
        return;
    volatile std::uint8_t* p = reinterpret_cast<volatile std::uint8_t*>(ctx);
    for (std::size_t i = 0; i < sizeof(AES_ctx); ++i)
        p[i] = 0;
}

}  // namespace tessary
