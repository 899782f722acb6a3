/*
 * Hashes into a stack buffer, then turns each digest byte into two hexadecimal characters.
 */
#include "Runtime/Utilities/Sha1HexString.h"

#include "Runtime/Utilities/GUID.h"
#include "platform/crypto/Digest.h"

std::string Sha1HexString(const void* data, size_t length)
{
    uint8_t digest[kSha1DigestLength];
    ComputeSha1(data, length, digest);
    return BytesToHexString(digest, sizeof(digest));
}
