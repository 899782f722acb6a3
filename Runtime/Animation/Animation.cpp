#include "Runtime/Animation/Animation.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Animation::~Animation() = default;

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if constexpr (TransferFunction::IsReading() && !std::is_same_v<TransferFunction, RemapReferencesTransfer>)
    {
        int32_t culling = m_CullingType;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            if (transfer.IsCurrentVersion(2))
            {
                bool onlyIfVisible = false;
                transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
                culling = onlyIfVisible ? 1 : 0;
            }
        transfer.Transfer(culling, "m_CullingType");
        // Bounds-based culling is no longer kept: such data culls by renderers.
        m_CullingType = culling == kCulling_BasedOnClipBounds || culling == kCulling_BasedOnUserBounds
                            ? int32_t(kCulling_BasedOnRenderers)
                            : culling;
    }
    else
        transfer.Transfer(m_CullingType, "m_CullingType");
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

void Animation::RegisterClass()
{
    RegisterObjectClass<Animation, Behaviour>("Animation", "", 111, false);
}
