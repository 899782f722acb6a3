/*
 * Finds an installed font by family and style through fontconfig and reports its names, file and
 * real style. fontconfig answers with the closest font it has, so a result counts only if it
 * carries the requested family.
 */
#include "platform/ios/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>
#include <mutex>

namespace
{
// Takes the object's first value, or an empty string if there is none. The copy is needed because
// the characters belong to the pattern and go when it is destroyed.
std::string Text(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

// Whether the matched face carries the family among its names (fontconfig
// lists a face's family names in several languages).
bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    // The loop ends when the index passes the last name. Case is ignored, so "helvetica" finds
    // "Helvetica".
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; i++)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace

// Writes to match only when it returns true.
bool MatchSystemFont(const char* family, bool bold, bool italic, SystemFontMatch& match)
{
    if (family == nullptr || family[0] == '\0')
        return false;
    // fontconfig's configuration is process-wide; the text module may ask
    // from any thread.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    static bool initialised = false;
    if (!initialised)
    {
        // A failed start leaves initialised false, so the next call tries again.
        if (!FcInit())
            return false;
        // fontconfig's configuration is freed at exit, so leak checks see
        // only our own blocks.
        std::atexit([] { FcFini(); });
        initialised = true;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's rules and then the defaults must be applied before FcFontMatch, which
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr)
        return false;
    // Asking for a family that is not installed usually still yields a fallback font; the name
    // check turns that into false.
    bool matched = result == FcResultMatch && HasFamily(found, family);
    if (matched)
    {
        // These values stand if the font states no weight or slant.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        match.familyName = Text(found, FC_FAMILY);
        match.fontName = Text(found, FC_POSTSCRIPT_NAME);
        // Fonts without a PostScript name are reported by their full name.
        if (match.fontName.empty())
            match.fontName = Text(found, FC_FULLNAME);
        match.styleName = Text(found, FC_STYLE);
        match.filePath = Text(found, FC_FILE);
        // Taken from the found font, not the request: bold may come back false for a family with
        // no bold face. Semi-bold lies below the limit, and oblique counts as italic.
        match.bold = weight >= FC_WEIGHT_BOLD;
        match.italic = slant != FC_SLANT_ROMAN;
    }
    // The caller of FcFontMatch owns the result, so it is destroyed whether or not the family
    // matched.
    FcPatternDestroy(found);
    return matched;
}
