#pragma once

// UI::CanvasGroup (persistent type id 225): fades a subtree of user
// interface at once. Its alpha multiplies every canvas element below it up
// to the first group that ignores parent groups; changes are announced to
// the subtree with "OnCanvasGroupChanged".

#include "Runtime/Behaviours/Behaviour.h"

class Transform;

namespace UI
{
class Canvas;

class CanvasGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(CanvasGroup)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit CanvasGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void AddToManager() override { NotifyChanged(); }
    void RemoveFromManager() override { NotifyChanged(); }

    void SetAlpha(float x);
    void NotifyChanged();

    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

template <class TransferFunction> void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

// The product of the enabled groups from `start` up to, not including,
// `end` (null: the root), times `inherited` unless a group on the way
// ignores parent groups.
float GetCanvasGroupAlpha(Transform* start, Transform* end, float inherited);
// The alpha that multiplies the whole canvas.
float GetCanvasGroupAlphaOfCanvas(Canvas& canvas);
} // namespace UI
