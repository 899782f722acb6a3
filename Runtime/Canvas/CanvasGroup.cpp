/*
 * Turns nested canvas groups into one alpha factor and announces group changes down the transform
 * hierarchy. NotifyChanged is where the alpha setter, loading, and parent or child changes end up;
 * it sends kOnCanvasGroupChanged from the group's own transform. The message carries no value: a
 * reader calls the alpha functions, which walk up the parents again on each call, as no product is
 * stored here.
 */
#include "Runtime/Canvas/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

void CanvasGroup::NotifyChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = go->GetTransform())
    {
        MessageData none;
        Transform::SendMessageToHierarchy(*t, kOnCanvasGroupChanged, none);
    }
}

void CanvasGroup::SetAlpha(float x)
{
    // Compared before clamping, so 1.5 on 1 still notifies. NaN would spread
    // into every vertex colour below: ignored.
    if (x == m_Alpha || std::isnan(x))
        return;
    m_Alpha = std::clamp(x, 0.0f, 1.0f);
    if (GetEnabled())
        NotifyChanged();
}

void CanvasGroup::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Silent only when bits 0 and 2 of the mode are both set; a mode of 1 or 4 alone still
    // notifies.
    if ((mode & 5) != 5)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The NaN test has to come first, since std::clamp hands a NaN back unchanged.
    m_Alpha = std::isnan(m_Alpha) ? 1.0f : std::clamp(m_Alpha, 0.0f, 1.0f);
}

float GetCanvasGroupAlpha(Transform* start, Transform* end, float inherited)
{
    float product = 1;
    for (Transform* t = start; t != nullptr && t != end; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over whole, so its m_IgnoreParentGroups does not stop the
        // walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        // The group's own alpha counts before the walk may stop: 0.5 below an ignoring group of
        // 0.8 gives 0.4, and `inherited` is dropped.
        product *= group->m_Alpha;
        if (group->m_IgnoreParentGroups)
            return product;
    }
    return product * inherited;
}

float GetCanvasGroupAlphaOfCanvas(Canvas& canvas)
{
    GameObject* go = canvas.GetGameObjectPtr();
    Transform* own = go != nullptr ? go->GetTransform() : nullptr;
    Canvas* parent = canvas.GetParentCanvas();
    if (parent == nullptr)
        return GetCanvasGroupAlpha(own, nullptr, 1);
    GameObject* pgo = parent->GetGameObjectPtr();
    // The walk stops short of the parent canvas's transform, because the recursive call starts
    // there; a group on that object is therefore multiplied once, not twice.
    return GetCanvasGroupAlpha(own, pgo != nullptr ? pgo->GetTransform() : nullptr, GetCanvasGroupAlphaOfCanvas(*parent));
}

namespace
{
void OnGroupTransformMessage(Object* receiver, int, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->NotifyChanged();
}

void InitializeCanvasGroupClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: a handler that already has classes must resolve again to take in
    // the two new callbacks.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformParentChanged, &OnGroupTransformMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasGroup>(), kOnTransformChildrenChanged, &OnGroupTransformMessage,
                                    nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void CanvasGroup::RegisterClass()
{
    RegisterObjectClass<CanvasGroup, Behaviour>("CanvasGroup", "UI", 225, false, false, &InitializeCanvasGroupClass);
}
} // namespace UI
