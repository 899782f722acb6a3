#pragma once

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
// The "PlatformPatcher" component: the object the native patch downloader
// sends its messages to.
void RegisterPatchClasses(script::ImageBuilder& image);
// Makes the "PlatformPatcher" object with its component once (kept across
// scene loads); later calls find it.
void EnsurePlatformPatcherObject();
} // namespace zz::game
