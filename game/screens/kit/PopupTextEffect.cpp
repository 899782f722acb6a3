/*
 * Plays a popup text on a child that stays hidden until it is needed. Bind finds the child and its
 * parts and hides it; Show activates it and restarts its animation and particles with the new
 * text. Bind must come before Show, which raises a null-reference error at the first missing part.
 */
#include "game/screens/kit/PopupTextEffect.h"

#include "engine-api/Animation.h"
#include "engine-api/GameObject.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Transform.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UILabel.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
template <class T> T* Need(T* o)
{
    if (!ZazavEngine::Object::op_Implicit(o))
        script::RaiseNullReference(nullptr);
    return o;
}
} // namespace

PopupTextEffect* PopupTextEffect::New()
{
    return script::New<PopupTextEffect>();
}

void PopupTextEffect::Bind(ZazavEngine::Transform* parent)
{
    // Both the parent and the child are required. The label and particle paths below are relative
    // to this child, not to the parent.
    ZazavEngine::Transform* child = Need(Need(parent)->Find(script::StringNew(kChildName)));
    root = child->get_gameObject();
    // The parts are stored unchecked, so a missing one goes unnoticed until Show reaches it.
    animation = child->GetComponent<ZazavEngine::Animation>();
    label = TransformUtil::FindComponent<ui::UILabel>(child, kLabelPath, false);
    particles = TransformUtil::FindComponent<ZazavEngine::ParticleSystem>(child, kParticlesPath, false);
    root->SetActive(false);
}

void PopupTextEffect::Show(script::String* text)
{
    Need(root)->SetActive(true);
    // Play alone would not restart an animation that is still running, so a second Show in quick
    // succession rewinds it first.
    Need(animation)->Rewind();
    animation->Play();
    Need(label)->set_text(text);
    Need(particles)->Clear(true);
    particles->Play(true);
}

void PopupTextEffect::Register(script::ImageBuilder& image)
{
    using P = PopupTextEffect;
    image.Class<PopupTextEffect>("", "PopupTextEffect")
        .Field("root", &P::root)
        .Field("label", &P::label)
        .Field("animation", &P::animation)
        .Field("particles", &P::particles)
        .Method("Bind", &P::Bind)
        .Method("Show", &P::Show);
}
} // namespace zz::game
