/*
 * Registers the coroutine handle and the keep-waiting enumerator with the script runtime, binding
 * their C++ methods to script names.
 */
#include "engine-api/Coroutine.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterCoroutine(script::ImageBuilder& image)
{
    // Finalize is registered as family and virtual, the shape of System.Object's own finalizer.
    image.Class<Coroutine>("ZazavEngine", "Coroutine")
        .Sealed()
        .Field("m_Ptr", &Coroutine::m_Ptr, script::kFieldPrivate)
        .Method("Finalize", &Coroutine::Finalize, script::kMethodFamily | script::kMethodVirtual);
}

void RegisterKeepWaitingInstruction(script::ImageBuilder& image)
{
    using K = KeepWaitingInstruction;
    // The interface comes from the core library by name; MoveNext, Current and Reset below are its
    // members.
    script::Class* enumerator = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator");
    image.Class<K>("ZazavEngine", "KeepWaitingInstruction")
        .Abstract()
        .Implements(enumerator)
        .AbstractMethod<bool()>("get_keepWaiting")
        .VirtualMethod("MoveNext", &K::MoveNext)
        .Property("Current", &K::get_Current)
        .VirtualMethod("Reset", &K::Reset);
}
} // namespace ZazavEngine
