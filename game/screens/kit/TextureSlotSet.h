#pragma once
// A set of image widgets below one object that can be emptied together or
// one by one (an index wraps around the slots), each remembering the name
// of the asset it waits for; one instance at a time answers the class-wide
// calls.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Texture;
}
namespace zz::ui
{
class UITexture;
}

namespace zz::game
{
class TextureSlotSet : public ZazavEngine::MonoBehaviour
{
public:
    static inline TextureSlotSet* instance = nullptr; // registered static
    script::ArrayOf<ui::UITexture*> slots;
    script::ArrayOf<script::String*> slotNames;

    void Awake();
    // Every slot shown, empty and waiting for nothing.
    void ResetSlots();
    void ClearSlot(int32_t index);
    void ClearAll(script::ArrayOf<script::String*> list);
    void OnAssetLoaded(script::String* name, ZazavEngine::Texture* asset);
    // Kept for the screens that call it; nothing is asked for by name.
    void RequestSlots() {}
    static void ClearSlotOfInstance(int32_t index);
    static void ClearAllOfInstance(script::ArrayOf<script::String*> list);

    static void Register(script::ImageBuilder& image);

private:
    void Setup();
};
} // namespace zz::game
