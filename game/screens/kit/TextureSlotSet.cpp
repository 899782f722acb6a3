#include "game/screens/kit/TextureSlotSet.h"

#include "engine-api/GameObject.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/TextureWidgets.h"

namespace zz::game
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
bool Same(script::String* a, script::String* b)
{
    const int32_t n = script::StringLength(a);
    if (n != script::StringLength(b))
        return false;
    const char16_t* x = script::StringChars(a);
    const char16_t* y = script::StringChars(b);
    for (int32_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}
} // namespace

void TextureSlotSet::Awake()
{
    instance = this;
    Setup();
}

void TextureSlotSet::Setup()
{
    Transform* t = get_transform();
    GameObjectUtil::SetChildrenActive(t, true);
    slots = get_gameObject()->GetComponentsInChildren<ui::UITexture>(true);
    slotNames = script::ArrayOf<script::String*>::New(slots ? slots.Length() : 0);
    ResetSlots();
}

void TextureSlotSet::ResetSlots()
{
    if (!slots)
        return;
    for (int32_t i = 0; i < slots.Length(); ++i)
    {
        ui::UITexture* slot = slots[i];
        if (!Alive(slot))
            continue;
        slot->get_gameObject()->SetActive(true);
        slot->set_mainTexture(nullptr);
        if (slotNames && i < slotNames.Length())
            slotNames[i] = script::StringNew("");
    }
}

void TextureSlotSet::ClearSlot(int32_t index)
{
    const int32_t count = slots ? slots.Length() : 0;
    if (count == 0)
        return;
    index = ((index % count) + count) % count;
    if (Alive(slots[index]))
        slots[index]->set_mainTexture(nullptr);
}

void TextureSlotSet::ClearAll(script::ArrayOf<script::String*> list)
{
    if (!slots)
        Setup();
    else
        ResetSlots();
    const int32_t listed = list ? list.Length() : 0;
    for (int32_t i = 0; i < slots.Length(); ++i)
    {
        if (i < listed)
            ClearSlot(i);
        else if (Alive(slots[i]))
            slots[i]->set_mainTexture(nullptr);
    }
}

void TextureSlotSet::OnAssetLoaded(script::String* name, Texture* asset)
{
    if (!slots || !slotNames)
        return;
    for (int32_t i = 0; i < slots.Length() && i < slotNames.Length(); ++i)
        if (Alive(slots[i]) && Same(slotNames[i], name))
            slots[i]->set_mainTexture(asset);
}

void TextureSlotSet::ClearSlotOfInstance(int32_t index)
{
    if (Alive(instance))
        instance->ClearSlot(index);
}

void TextureSlotSet::ClearAllOfInstance(script::ArrayOf<script::String*> list)
{
    if (Alive(instance))
        instance->ClearAll(list);
}

void TextureSlotSet::Register(script::ImageBuilder& image)
{
    using S = TextureSlotSet;
    image.Class<S>("", "TextureSlotSet")
        .Parent<MonoBehaviour>()
        .Static("instance", &S::instance, script::kFieldPrivate | script::kFieldStatic)
        .Field("slots", &S::slots, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("slotNames", &S::slotNames, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("ClearSlot", &S::ClearSlot)
        .Method("ClearAll", &S::ClearAll)
        .Method("OnAssetLoaded", &S::OnAssetLoaded)
        .Method("RequestSlots", &S::RequestSlots);
}
} // namespace zz::game
