#pragma once

// ZazavEngine.UI.SetPropertyUtility: store a new value only when it differs,
// and say whether it did, so a property set to its current value causes no
// work. Colours compare component by component with float equality (a NaN
// component is always a change; 0 and -0 are equal); references ask the
// stored object's own equality (for engine objects, the engine's), with a
// plain null test first.

#include "engine-api/Color.h"
#include "platform/scriptruntime/ScriptComparer.h"

namespace ZazavEngine::UI
{
struct SetPropertyUtility
{
    static bool SetColor(Color& current, Color value)
    {
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
            return false;
        current = value;
        return true;
    }
    template <class T> static bool SetStruct(T& current, T value)
    {
        if (script::EqualityComparer<T>::Equal(current, value))
            return false;
        current = value;
        return true;
    }
    template <class T> static bool SetClass(T*& current, T* value)
    {
        if ((current == nullptr && value == nullptr) || (current != nullptr && current->Equals(value)))
            return false;
        current = value;
        return true;
    }
};
} // namespace ZazavEngine::UI
