#pragma once
// The game's test world with the toolkit's statics forgotten between tests
// and the engine calls the toolkit reaches faked: playing, the persistent
// data folder, the real-time clock, the screen and the float preferences.
#include <map>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Font.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"

#include "tests/game/shared/GameTestWorld.h"

namespace ui_test
{
struct EngineFakes
{
    static inline bool playing = true;
    static inline std::string dataPath = "/tmp";
    static inline float realTime = 0.0f;
    static inline int32_t frame = 1;
    static inline int32_t screenWidth = 750, screenHeight = 1334;
    static inline std::map<std::string, float> floats;
    static inline int prefWrites = 0;
    // The engine font's calls; unset, a font has no characters and no material.
    static inline void (*fontRequest)(ZazavEngine::Font*, std::u16string_view text, int32_t size,
                                      int32_t style) = nullptr;
    static inline bool (*fontCharacter)(ZazavEngine::Font*, uint16_t ch, ZazavEngine::CharacterInfo& info,
                                        int32_t size, int32_t style) = nullptr;
    static void Reset()
    {
        fontRequest = nullptr;
        fontCharacter = nullptr;
        playing = true;
        realTime = 0.0f;
        frame = 1;
        floats.clear();
        prefWrites = 0;
    }
};

class ToolkitWorld : public game_test::GameTestWorld
{
protected:
    // A component with no engine object behind it that reads as alive.
    template <class T> T* Live()
    {
        T* object = script::New<T>();
        static int alive = 0;
        object->m_NativePtr = &alive;
        keep.emplace_back(object);
        return object;
    }
    std::vector<script::Rooted<script::Object>> keep;
    void SetUp() override;
    void TearDown() override;
    static inline int overlayObjects = 0;
    // The effects-volume gate the game's image installed, before the reset.
    static inline float (*gameEffectsVolume)() = nullptr;
};
} // namespace ui_test
