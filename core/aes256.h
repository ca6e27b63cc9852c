#pragma once

// AES-256 (FIPS 197) in counter mode (SP 800-38A, the whole 16-byte block as
// one big-endian counter). Plain functions on a caller-owned context: the
// secret store keeps one on the stack for a single seal or unseal.

#include <cstddef>
#include <cstdint>

namespace tessary {

inline constexpr std::size_t kAesBlockLen = 16;
inline constexpr std::size_t kAesKeyLen = 32;
// 15 round keys of 16 bytes for a 32-byte key.
inline constexpr std::size_t kAesKeyExpSize = 240;

struct AES_ctx {
    std::uint8_t RoundKey[kAesKeyExpSize];
    std::uint8_t Iv[kAesBlockLen];
};

// The key schedule: 60 four-byte words from a 32-byte key.
void KeyExpansion(std::uint8_t roundKey[kAesKeyExpSize], const std::uint8_t key[kAesKeyLen]);

void AES_init_ctx(AES_ctx* ctx, const std::uint8_t key[kAesKeyLen]);
void AES_init_ctx_iv(AES_ctx* ctx, const std::uint8_t key[kAesKeyLen],
                     const std::uint8_t iv[kAesBlockLen]);
void AES_ctx_set_iv(AES_ctx* ctx, const std::uint8_t iv[kAesBlockLen]);

// XORs buf with the keystream starting at the counter block. Each call starts
// a fresh keystream block; the unused rest of a partial last block is dropped.
// Encrypts and decrypts alike.
void AES_CTR_xcrypt_buffer(AES_ctx* ctx, std::uint8_t* buf, std::size_t length);

// Wipes a context (round keys and counter) so no key material stays on the stack.
void AES_ctx_wipe(AES_ctx* ctx);

}  // namespace tessary
