#pragma once

// Message digests over OpenSSL.

#include <cstddef>
#include <cstdint>

enum
{
    kSha1DigestLength = 20,
    kMd5DigestLength = 16,
};

void ComputeSha1(const void* data, size_t length, uint8_t out[kSha1DigestLength]);
void ComputeMd5(const void* data, size_t length, uint8_t out[kMd5DigestLength]);

// Incremental SHA-1 for data that arrives in pieces.
class Sha1Context
{
public:
    Sha1Context();
    ~Sha1Context();
    Sha1Context(const Sha1Context&) = delete;
    Sha1Context& operator=(const Sha1Context&) = delete;

    void Update(const void* data, size_t length);
    // Ends the digest; the context starts over afterwards.
    void Final(uint8_t out[kSha1DigestLength]);

private:
    void* m_Context;
};
