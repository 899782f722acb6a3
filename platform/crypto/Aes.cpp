/*
 * Runs AES-CBC through OpenSSL, either piecewise with AesCbcCipher or in one call through Run,
 * which makes a cipher, feeds it everything and finishes it. The constructor cannot report
 * failure, so a bad key leaves the context null and later calls return false. Initialisation
 * vectors come from AesGenerateIv, which asks an installed source first and OpenSSL's generator
 * otherwise.
 */
#include "platform/crypto/Aes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

namespace
{
const EVP_CIPHER* CipherFor(size_t keyLength)
{
    switch (keyLength)
    {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

// A function-local static is built on first use, so a source can be set even while other globals
// are still being initialised.
std::function<void(uint8_t*)>& IvSource()
{
    static std::function<void(uint8_t*)> source;
    return source;
}
} // namespace

AesCbcCipher::AesCbcCipher(bool encrypt, const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize])
{
    const EVP_CIPHER* cipher = CipherFor(keyLength);
    if (cipher == nullptr || key == nullptr || iv == nullptr)
        return;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr)
        return;
    if (EVP_CipherInit_ex(context, cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
    {
        EVP_CIPHER_CTX_free(context);
        return;
    }
    EVP_CIPHER_CTX_set_padding(context, 1);
    // Stored only once setup has fully succeeded, so a non-null m_Context is what Valid() and the
    // other methods go by.
    m_Context = context;
}

AesCbcCipher::~AesCbcCipher()
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(m_Context));
}

// Input that does not fill a block stays in the context until a later call. Encrypting 20 bytes
// twice gives 16 bytes each time, and Final turns the remaining 8 into a last block, 48 in all.
// When decrypting, the last whole block is held back as well, since it may be the padding.
bool AesCbcCipher::Update(const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    if (m_Context == nullptr)
        return false;
    size_t start = out.size();
    // One block more than the input covers the bytes held over from earlier calls; the surplus is
    // trimmed once the real count is known.
    out.resize(start + length + kAesBlockSize);
    size_t done = 0;
    size_t written = 0;
    // EVP counts in int: large inputs go in pieces.
    do
    {
        // Pieces of at most 2^30 bytes fit an int: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        int piece = static_cast<int>(std::min<size_t>(length - done, size_t(1) << 30));
        int n = 0;
        if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(m_Context), out.data() + start + written, &n,
                             data != nullptr ? data + done : nullptr, piece) != 1)
        {
            // Cuts off this call's output but keeps what earlier calls appended.
            out.resize(start);
            return false;
        }
        written += static_cast<size_t>(n);
        done += static_cast<size_t>(piece);
    } while (done < length);
    out.resize(start + written);
    return true;
}

bool AesCbcCipher::Final(std::vector<uint8_t>& out)
{
    if (m_Context == nullptr)
        return false;
    size_t start = out.size();
    out.resize(start + kAesBlockSize);
    int n = 0;
    if (EVP_CipherFinal_ex(static_cast<EVP_CIPHER_CTX*>(m_Context), out.data() + start, &n) != 1)
    {
        out.resize(start);
        return false;
    }
    // Encrypting adds a full block of 16 here; decrypting adds 0 to 15 bytes, what is left once
    // the padding is stripped.
    out.resize(start + static_cast<size_t>(n));
    return true;
}

namespace
{
// `data` must not point into `out`, which is cleared and regrown before the input is read. On
// failure `out` ends empty, so half-decrypted bytes never reach the caller.
bool Run(bool encrypt, const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize], const uint8_t* data,
         size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    AesCbcCipher cipher(encrypt, key, keyLength, iv);
    if (!cipher.Valid() || !cipher.Update(data, length, out) || !cipher.Final(out))
    {
        out.clear();
        return false;
    }
    return true;
}
} // namespace

bool AesCbcEncrypt(const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize], const uint8_t* data,
                   size_t length, std::vector<uint8_t>& out)
{
    return Run(true, key, keyLength, iv, data, length, out);
}

bool AesCbcDecrypt(const uint8_t* key, size_t keyLength, const uint8_t iv[kAesBlockSize], const uint8_t* data,
                   size_t length, std::vector<uint8_t>& out)
{
    return Run(false, key, keyLength, iv, data, length, out);
}

void AesGenerateIv(uint8_t iv[kAesBlockSize])
{
    if (IvSource())
    {
        IvSource()(iv);
        return;
    }
    if (RAND_bytes(iv, kAesBlockSize) != 1)
        std::abort(); // no randomness: sending a predictable vector would be worse
}

void SetAesIvSource(std::function<void(uint8_t iv[kAesBlockSize])> source)
{
    IvSource() = std::move(source);
}
