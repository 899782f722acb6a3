#pragma once

// ZazavEngine.Coroutine: the handle the engine gives out for a started
// coroutine (its only field is the native coroutine's address, written by
// the engine). Its finalizer tells the engine that no managed handle refers
// to the coroutine any more.
//
// ZazavEngine.KeepWaitingInstruction: the base of custom yield instructions,
// an enumerator that goes on while its subclass's keepWaiting is true.

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Coroutine;
#define ZZ_COROUTINE_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_ReleaseCoroutine, "ZazavEngine.Coroutine::ReleaseCoroutine()", void(Coroutine*))

class Coroutine : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_COROUTINE_INTERNAL_CALLS)
    ~Coroutine() override { engine_api::FinalizeFromCollector(*this); }

    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { s_ReleaseCoroutine(this); }, [] {});
    }
};

class KeepWaitingInstruction : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // The subclass's answer; the base itself never waits.
    virtual bool get_keepWaiting() { return false; }
    bool MoveNext() { return get_keepWaiting(); }
    script::Object* get_Current() { return nullptr; }
    void Reset() {}
};

void RegisterCoroutine(script::ImageBuilder& image);
void RegisterKeepWaitingInstruction(script::ImageBuilder& image);
} // namespace ZazavEngine
