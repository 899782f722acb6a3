#pragma once

// Engine version strings: "major.minor.build<type>revision" with the release
// type a, b, f, p or x ("5.5.1p4").

#include <cstdint>

struct ZazavVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0, // a
        kBeta = 1,  // b
        kFinal = 2, // f
        kPatch = 3, // p
        kExperimental = 4, // x
    };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t releaseType = 0;
    int32_t revision = 0;
};

// Never fails: a malformed text logs an error and keeps what was read.
ZazavVersion ParseZazavVersion(const char* text);
bool IsVersionLess(const ZazavVersion& a, const ZazavVersion& b);

// The engine's own version ("5.5.1p4"), parsed at static initialisation.
extern const char* const kZazavVersionString;
const ZazavVersion& GetZazavVersion();
