/*
 * Computes SHA-1 and MD5 through OpenSSL, in one call or, for SHA-1, piece by piece. Sha1Context
 * gives the same digest however the bytes are split: "ab" then "c" matches ComputeSha1 of "abc".
 */
#include "platform/crypto/Digest.h"

#include <cstdlib>
#include <openssl/evp.h>

namespace
{
void OneShot(const EVP_MD* md, const void* data, size_t length, uint8_t* out)
{
    unsigned int n = 0;
    // Gives OpenSSL a valid address when `data` is null. It is a single byte, so null may only be
    // passed with a length of 0.
    static const uint8_t empty = 0;
    if (EVP_Digest(data != nullptr ? data : &empty, length, out, &n, md, nullptr) != 1)
        std::abort(); // only fails when libcrypto cannot allocate
}
} // namespace

void ComputeSha1(const void* data, size_t length, uint8_t out[kSha1DigestLength])
{
    OneShot(EVP_sha1(), data, length, out);
}

void ComputeMd5(const void* data, size_t length, uint8_t out[kMd5DigestLength])
{
    OneShot(EVP_md5(), data, length, out);
}

Sha1Context::Sha1Context() : m_Context(EVP_MD_CTX_new())
{
    if (m_Context == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_Context), EVP_sha1(), nullptr) != 1)
        std::abort();
}

Sha1Context::~Sha1Context()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_Context));
}

void Sha1Context::Update(const void* data, size_t length)
{
    // An empty piece changes nothing, so it is skipped and its pointer may be null.
    if (length != 0)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_Context), data, length);
}

void Sha1Context::Final(uint8_t out[kSha1DigestLength])
{
    unsigned int n = 0;
    EVP_MD_CTX* ctx = static_cast<EVP_MD_CTX*>(m_Context);
    EVP_DigestFinal_ex(ctx, out, &n);
    // A finished context takes no more data until it is initialised again; doing that here lets
    // the next Update begin a new message.
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
}
