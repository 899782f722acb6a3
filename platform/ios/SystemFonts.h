#pragma once

// Installed fonts found by family and traits (the platform's font
// descriptors), on fontconfig.

#include <string>

struct SystemFontMatch
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string filePath;
    bool bold = false;
    bool italic = false;
};

// The installed face of the family closest to the traits. The family is
// mandatory: false (and the match untouched) when no face of it exists, even
// though fontconfig would offer a substitute.
bool MatchSystemFont(const char* family, bool bold, bool italic, SystemFontMatch& match);
