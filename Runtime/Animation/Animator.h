#pragma once

// Animator (persistent type id 95): plays controller graphs over an avatar
// through the director. Here: its serialized fields and their layout, so
// that scenes and bundles holding Animators load, clone and save; the
// evaluation joins it later.

#include "Runtime/Director/Director.h"
#include "Runtime/Objects/Object.h"

class Avatar;
class RuntimeAnimatorController;

class Animator : public DirectorPlayer
{
    DECLARE_OBJECT_CLASS(Animator)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Animator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : DirectorPlayer(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t GetUpdateMode() const override { return m_UpdateMode; }

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0; // 1: fixed steps, what "m_AnimatePhysics" selected
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    // Declared in this order; streamed the other way round.
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_HasTransformHierarchy = true;
};

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    DirectorPlayer::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? 1 : 0;
        }
    }
}
