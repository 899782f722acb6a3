/*
 * Prints one line for each effect the first time it reports a rendered frame, and gives a 2D
 * lookup effect a starting grade. Awake empties the set of announced effects and installs Announce
 * in the static hook of CameraPostEffect, Start fills in a missing lookup, and OnDestroy takes the
 * hook out again.
 */
#include "game/effects/image/ImageEffectStage.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "game/effects/image/CameraPostEffect.h"
#include "game/effects/image/LookupTexture2DEffect.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// The effects already announced; effects live on the stage's one camera
// for the stage's whole run, so their addresses stay theirs.
std::set<const void*>& Announced()
{
    static std::set<const void*> announced;
    return announced;
}

void Announce(CameraPostEffect* effect)
{
    // The second member is false when the address was already in the set, which ends every later
    // call for that effect here.
    if (!Announced().insert(effect).second)
        return;
    char* name = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(effect)));
    std::printf(ImageEffectStage::kRenderedLine, name != nullptr ? name : "?");
    std::fflush(stdout);
    std::free(name);
}
} // namespace

void ImageEffectStage::Awake()
{
    Announced().clear();
    CameraPostEffect::rendered = &Announce;
}

void ImageEffectStage::Start()
{
    // An effect that already has its A atlas keeps it; otherwise the null lookup builds identity
    // atlases for both sides, without which the effect only copies its frames.
    auto* lookup = GetComponent<LookupTexture2DEffect>();
    if (ZazavEngine::Object::op_Implicit(lookup) && !ZazavEngine::Object::op_Implicit(lookup->lookupA))
        lookup->SetLookup(nullptr);
}

void ImageEffectStage::OnDestroy()
{
    // The hook is a single shared pointer, so it is cleared only while it still holds this file's
    // function.
    if (CameraPostEffect::rendered == &Announce)
        CameraPostEffect::rendered = nullptr;
}

void RegisterImageEffectStageClasses(script::ImageBuilder& image)
{
    using S = ImageEffectStage;
    image.Class<S>("", "ImageEffectStage")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(S, Awake))
        .Method(ZZ_MEMBER(S, Start))
        .Method(ZZ_MEMBER(S, OnDestroy));
}
} // namespace zz::game
