/*
 * Ties the script runtime to the patch code. RegisterPatchClasses registers the component classes
 * and fills the two hooks through which PatchStartStep makes and removes its per-frame runner. A
 * second component takes the native downloader's replies and passes them as plain text to the
 * active PlatformPatcher. Registration has to come before either object is made, since each is
 * given its component by registered class.
 */
#include "game/services/patch/PatchImage.h"

#include <cstdlib>
#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/services/PlatformPatcher.h"
#include "game/services/patch/PatchStart.h"
#include "game/services/patch/ScreenHelpers.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Null gives an empty text. The converted bytes belong to the caller, so they are copied and then
// freed; freeing null does nothing.
std::string Text(script::String* value)
{
    char* bytes = value != nullptr ? script::StringToCString(value) : nullptr;
    std::string text = bytes != nullptr ? bytes : "";
    std::free(bytes);
    return text;
}

// The plug-in's replies arrive as messages on the main thread; the patcher
// that started the last request reads them (older replies it ignores).
class PlatformPatcherBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void CallbackProgress(script::String* reply)
    {
        // Asked anew for each reply; with no active patcher the reply is dropped. The other
        // callbacks do the same.
        if (PlatformPatcher* p = PlatformPatcher::Active())
            p->CallbackProgress(Text(reply));
    }
    void CallbackError(script::String* reply)
    {
        if (PlatformPatcher* p = PlatformPatcher::Active())
            p->CallbackError(Text(reply));
    }
    void CallbackFinished(script::String* reply)
    {
        if (PlatformPatcher* p = PlatformPatcher::Active())
            p->CallbackFinished(Text(reply));
    }
    void CallbackCanceled(script::String* reply)
    {
        if (PlatformPatcher* p = PlatformPatcher::Active())
            p->CallbackCanceled(Text(reply));
    }
};

// Steps the start road's patch flow once a frame.
class PatchStartRunner : public ZazavEngine::MonoBehaviour
{
public:
    // The result of Step is not needed: when the flow ends, Step itself calls detachRunner, which
    // destroys this object.
    void Update() { PatchStartStep::Step(); }
};

// Does nothing when no object has the name, so it may be called for one that was never made.
void DestroyObjectNamed(const char* name)
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::Find(script::StringNew(name));
    if (ZazavEngine::Object::op_Implicit(go))
        ZazavEngine::Object::Destroy(go);
}
} // namespace

void RegisterPatchClasses(script::ImageBuilder& image)
{
    RegisterScreenHelperClasses(image);
    image.Class<PatchStartRunner>("", PatchStartStep::kRunnerObjectName)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(PatchStartRunner, Update));
    PatchStartStep::attachRunner = []
    {
        ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(PatchStartStep::kRunnerObjectName));
        // The runner has to survive scene loads: without it nobody calls Step, and the action
        // waiting in PatchStartStep would not run.
        ZazavEngine::Object::DontDestroyOnLoad(go);
        go->AddComponent(script::ClassGetSystemType(script::ClassOf<PatchStartRunner>()));
    };
    PatchStartStep::detachRunner = []
    {
        // PatchFlow has no destructor that removes its engine object, so it is removed here by
        // name.
        DestroyObjectNamed(PatchFlow::kObjectName);
        DestroyObjectNamed(PatchStartStep::kRunnerObjectName);
    };
    image.Class<PlatformPatcherBehaviour>("", PlatformPatcher::kObjectName)
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(PlatformPatcherBehaviour, CallbackProgress))
        .Method(ZZ_MEMBER(PlatformPatcherBehaviour, CallbackError))
        .Method(ZZ_MEMBER(PlatformPatcherBehaviour, CallbackFinished))
        .Method(ZZ_MEMBER(PlatformPatcherBehaviour, CallbackCanceled));
}

void EnsurePlatformPatcherObject()
{
    script::String* name = script::StringNew(PlatformPatcher::kObjectName);
    // The search by name is the only record that the object exists, so if it has been destroyed
    // the next call makes a new one.
    if (ZazavEngine::Object::op_Implicit(ZazavEngine::GameObject::Find(name)))
        return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(name);
    ZazavEngine::Object::DontDestroyOnLoad(go);
    go->AddComponent(script::ClassGetSystemType(script::ClassOf<PlatformPatcherBehaviour>()));
}

} // namespace zz::game
