/*
 * Frees an Animator's recorded frames and pairs creation with destruction of their buffer: the
 * snapshots go back under the allocator's own label, while the object itself uses kMemNewDelete,
 * so Destroy must release what Create returns.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Memory/MemoryManager.h"

AvatarPlayback::~AvatarPlayback()
{
    const MemLabelIdentifier label = m_Allocator.GetLabel();
    for (AvatarPlaybackFrame& frame : m_Frames)
    {
        if (frame.avatarMemory != nullptr)
            FreeWithLabel(frame.avatarMemory, label);
        if (frame.controllerMemory != nullptr)
            FreeWithLabel(frame.controllerMemory, label);
    }
    std::vector<AvatarPlaybackFrame>().swap(m_Frames);
}

AvatarPlayback* AvatarPlayback::Create(MemLabelIdentifier label)
{
    return NewWithLabel<AvatarPlayback>(kMemNewDelete, label);
}

void AvatarPlayback::Destroy(AvatarPlayback* playback)
{
    if (playback != nullptr)
        DeleteObjectWithLabel(playback, kMemNewDelete);
}
