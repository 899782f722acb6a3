/*
 * Fills a slot with a child made from a prefab, and separately gives particle systems a random
 * starting point. Load either adopts a child that already has the wanted name or creates one, then
 * activates it; Unload destroys whichever it holds. OnEnable loads by itself while isLoaded is
 * still false.
 */
#include "game/screens/kit/PrefabSlot.h"

#include "engine-api/GameObject.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Random.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using namespace ZazavEngine;

void PrefabSlot::Load(bool force)
{
    script::String* name = childName;
    // With an empty childName and a prefab named "Spark", the search is for a child called
    // "Spark". Without either, the name stays null and no child is searched for.
    if ((name == nullptr || name->Length() == 0) && Object::op_Implicit(prefab))
        name = prefab->get_name();
    Transform* existing = name != nullptr ? get_transform()->Find(name) : nullptr;
    if (!Object::op_Implicit(existing) || force)
    {
        instance = Object::op_Implicit(prefab) ? Object::Instantiate<GameObject>(prefab) : nullptr;
        if (Object::op_Implicit(instance))
        {
            Transform* t = instance->get_transform();
            // The copy is placed in the slot's local space and then reset, so it sits at the
            // slot's origin with unit scale whatever offset the prefab had.
            t->SetParent(get_transform(), false);
            t->set_localPosition(Vector3{0, 0, 0});
            t->set_localRotation(Quaternion::get_identity());
            t->set_localScale(Vector3{1, 1, 1});
            if (name != nullptr)
                instance->set_name(name);
        }
    }
    else
        instance = existing->get_gameObject();
    if (Object::op_Implicit(instance))
        instance->SetActive(true);
    isLoaded = true;
}

void PrefabSlot::Unload()
{
    // This also destroys a child that Load adopted, not just one it created.
    if (Object::op_Implicit(instance))
        Object::Destroy(instance);
    instance = nullptr;
}

void PrefabSlot::OnEnable()
{
    if (loadOnEnable && !isLoaded && Object::op_Implicit(prefab))
        Load(false);
}

void PrefabSlot::Register(script::ImageBuilder& image)
{
    using S = PrefabSlot;
    image.Class<PrefabSlot>("", "PrefabSlot")
        .Parent<MonoBehaviour>()
        .Field("prefab", &S::prefab)
        .Field("childName", &S::childName)
        .Field("loadOnEnable", &S::loadOnEnable)
        .Field("isLoaded", &S::isLoaded, script::kFieldPrivate)
        .Field("instance", &S::instance, script::kFieldPrivate)
        .Method("Load", &S::Load)
        .Method("Unload", &S::Unload)
        .Method("OnEnable", &S::OnEnable, script::kMethodPrivate)
        .Property("Instance", &S::get_instance);
    using P = ParticleRandomStart;
    image.Class<ParticleRandomStart>("", "ParticleRandomStart")
        .Parent<MonoBehaviour>()
        .Field("system", &P::system, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Awake", &P::Awake, script::kMethodPrivate)
        .Method("OnEnable", &P::OnEnable, script::kMethodPrivate);
}

void ParticleRandomStart::Awake()
{
    system = get_gameObject()->GetComponent<ParticleSystem>();
}

void ParticleRandomStart::OnEnable()
{
    // A system that is missing or not playing is left alone, so this does not start effects that
    // are meant to wait.
    if (!Object::op_Implicit(system) || !system->get_isPlaying())
        return;
    // A draw of 2.5, for example, moves the system 2.5 seconds ahead, child systems included; the
    // final false advances it without a restart. Play then continues from there.
    system->Simulate(Random::Range(0.0f, kLongestStart), true, false);
    system->Play();
}
} // namespace zz::game
