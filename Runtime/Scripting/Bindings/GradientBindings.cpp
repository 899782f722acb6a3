// Native side of ZazavEngine.Gradient: the managed handle object creates and
// frees its native gradient; the renderers and particles evaluate it.

#include <new>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    Gradient* gradient = static_cast<Gradient*>(ScriptingObjectGetCachedPtr(self));
    if (gradient == nullptr)
        return;
    DeleteObjectWithLabel(gradient, kMemDefault);
    ScriptingObjectSetCachedPtr(self, nullptr);
}

void Gradient_Init(ScriptingObjectPtr self)
{
    RequireNotNull(self);
    Gradient_Cleanup(self); // a second Init must not leak the first record
    ScriptingObjectSetCachedPtr(self, NewWithLabel<Gradient>(kMemDefault));
}
} // namespace

#define ZZ_GRADIENT_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.Gradient::Cleanup", Gradient_Cleanup)                                                             \
    ROW("ZazavEngine.Gradient::Init", Gradient_Init)

ZZ_DEFINE_BINDING_TABLE(GetGradientBindings, ZZ_GRADIENT_BINDINGS)
