#pragma once
// The headless battle's downloads: the engine's WWW for the files the data
// folder ships (file:// URLs: the sound bank, the models), read whole at
// once and loaded as a bundle when asked; any other URL fails at once with
// a plain error, as an offline device's download does. Installed around one
// replay; main thread only.
#include <string>

namespace zz::game
{
// The error of a download the headless battle does not make.
constexpr const char* kNoNetworkDownload = "the headless battle makes no network downloads: ";
// The error of a file URL whose file cannot be read.
constexpr const char* kUnreadableFile = "cannot read the file of ";

void InstallBattleDownloads();
void RemoveBattleDownloads();

// The path of a file:// URL ("" for any other URL), percent escapes undone.
std::string FileUrlPath(const std::string& url);
} // namespace zz::game
