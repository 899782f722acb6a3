#pragma once
// The tools' classes of the game's image: the scheduled coroutine entry, the
// coroutine scheduler component and the player input list's statics.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterToolsClasses(script::ImageBuilder& image);
// The developer switches read at the game's start: ZZ_SIM_RECORD=1 records
// every battle (builds with the recorder), ZZ_MEMORY_REPORT=<folder> writes
// the static-field memory report there.
void StartDeveloperSwitches();
} // namespace zz::game
