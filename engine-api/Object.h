#pragma once

// ZazavEngine.Object: the managed base of every engine object (its members
// come with the object bindings). Its first instance
// field, right after the object header, is the cached native pointer: the
// engine object's address, null when it was never bound or is destroyed.
// Only the bindings read it.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
#define ZZ_OBJECT_INTERNAL_CALLS(ICALL)

class Object : public script::Object
{
public:
    void* m_NativePtr = nullptr;

    ZZ_INTERNAL_CALLS(ZZ_OBJECT_INTERNAL_CALLS)
};

void RegisterObject(script::ImageBuilder& image);
} // namespace ZazavEngine
