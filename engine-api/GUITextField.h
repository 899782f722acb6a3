#pragma once

// ZazavEngine.GUIStateStore: one state object per control id, of any type,
// kept for the rest of the run (a text field's editor lives here).

#include <cstdint>

#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
class GUIStateStore : public script::Object
{
public:
    // The object under the id when it is exactly a T, else a new T (made
    // with its parameterless constructor) stored there in place of any other.
    template <class T> static T* GetStateObject(int32_t controlID)
    {
        if (s_StateCache == nullptr)
            s_StateCache = script::Dictionary<int32_t, script::Object*>::New();
        script::Object* found = nullptr;
        if (s_StateCache->TryGetValue(controlID, found) && found != nullptr &&
            script::ObjectGetClass(found) == script::ClassOf<T>())
            return static_cast<T*>(found);
        T* made = script::New<T>();
        made->Construct();
        s_StateCache->set_Item(controlID, made);
        return made;
    }
    static void ClearCache()
    {
        if (s_StateCache != nullptr)
            s_StateCache->Clear();
    }

    static inline script::Dictionary<int32_t, script::Object*>* s_StateCache = nullptr;
};

void RegisterGUIStateStore(script::ImageBuilder& image);
} // namespace ZazavEngine
