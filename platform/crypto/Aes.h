#pragma once

// AES in cipher block chaining mode with PKCS#7 padding, over OpenSSL's EVP.
// Keys of 16, 24 or 32 bytes pick AES-128, -192 or -256. A cipher takes its
// input in pieces; Final adds (encrypting) or checks and strips (decrypting)
// the padding. Initialisation vectors come from the system's random source,
// or from one a test sets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum
{
    kAesBlockSize = 16,
};

class AesCbcCipher
{
public:
    // False from Valid() for a key of another length.
    AesCbcCipher(bool encrypt, const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize]);
    ~AesCbcCipher();
    AesCbcCipher(const AesCbcCipher&) = delete;
    AesCbcCipher& operator=(const AesCbcCipher&) = delete;

    bool Valid() const { return m_Context != nullptr; }
    // Appends what the input completes to `out`.
    bool Update(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
    // False for a decryption whose input is no whole number of blocks or
    // whose padding is wrong (a wrong key, most of the time).
    bool Final(std::vector<uint8_t>& out);

private:
    void* m_Context = nullptr;
};

// One call for a whole buffer; `out` is replaced.
bool AesCbcEncrypt(const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize], const uint8_t* data,
                   size_t length, std::vector<uint8_t>& out);
bool AesCbcDecrypt(const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize], const uint8_t* data,
                   size_t length, std::vector<uint8_t>& out);

// Ciphertext length of an n-byte input: always at least one padding byte.
inline size_t AesCbcEncryptedLength(size_t length)
{
    return (length / kAesBlockSize + 1) * kAesBlockSize;
}

// A fresh random initialisation vector.
void AesGenerateIv(uint8_t iv[kAesBlockSize]);
// Tests fix the vectors; an empty function restores the system's source.
void SetAesIvSource(std::function<void(uint8_t iv[kAesBlockSize])> source);
