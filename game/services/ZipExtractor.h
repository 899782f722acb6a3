#pragma once

// Unpacks a zip archive on the device into the folder that holds it.

#include <string>

#include "game/shared/PathUtil.h"

namespace zz::game
{
struct ZipExtractor
{
    // True when every entry was written. On any error (missing or damaged
    // archive, an entry named outside the folder, no space) the error is
    // logged and the result is false; files written before it stay.
    static bool Unzip(const std::string& archivePath);

    // Errors go here; null restores GameDebug's error log.
    using ErrorLog = void (*)(const std::string& message);
    static void SetErrorLog(ErrorLog log);
};

} // namespace zz::game
