#pragma once

// The SHA-1 digest of bytes as 40 lowercase hexadecimal characters (the
// asset cache names its downloads with it).

#include <cstddef>
#include <string>

std::string Sha1HexString(const void* data, size_t length);
