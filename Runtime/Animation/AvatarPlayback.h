#pragma once

// An Animator's recorder buffer: snapshots of its avatar and controller
// memory with their times. The Animator stays in offline recorder mode and
// nothing gives the buffer a capacity, so it holds no frames; it is made and
// freed with its Animator.

#include <vector>

#include "Runtime/AnimationData/Allocator.h"

struct AvatarPlaybackFrame
{
    void* avatarMemory = nullptr;
    void* controllerMemory = nullptr; // may be null
    float time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelIdentifier label) : m_Allocator(label) {}
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Objects of this class are freed under label NewDelete.
    static AvatarPlayback* Create(MemLabelIdentifier label);
    static void Destroy(AvatarPlayback* playback);

    const std::vector<AvatarPlaybackFrame>& GetFrames() const { return m_Frames; }
    int32_t GetFrameCapacity() const { return m_FrameCapacity; }
    int32_t GetStartFrame() const { return m_StartFrame; }
    int32_t GetStopFrame() const { return m_StopFrame; }
    int32_t GetCursorFrame() const { return m_CursorFrame; }
    zuzuvoz::memory::ZuzuvozAllocator& GetAllocator() { return m_Allocator; }

private:
    std::vector<AvatarPlaybackFrame> m_Frames;
    int32_t m_FrameCapacity = -1;
    int32_t m_StartFrame = -1;
    int32_t m_StopFrame = -1;
    int32_t m_CursorFrame = -1;
    zuzuvoz::memory::ZuzuvozAllocator m_Allocator;
};
