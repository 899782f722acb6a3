#pragma once

// Animation: the component that plays AnimationClips directly. Here its
// serialized form (persistent type id 111, class version 3): the default
// clip, the clips it holds, wrap mode, play and physics switches and the
// culling type.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum CullingType
    {
        kCulling_AlwaysAnimate = 0,
        kCulling_BasedOnRenderers = 1,
        kCulling_BasedOnClipBounds = 2, // older data only; read as 1
        kCulling_BasedOnUserBounds = 3, // older data only; read as 1
    };
    typedef dynamic_array<PPtr<AnimationClip>> Clips;

    explicit Animation(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animation() override;

    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    Clips& GetClips() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    PPtr<AnimationClip> m_Animation;
    Clips m_Animations{kMemAnimation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCulling_AlwaysAnimate;
};

// Read clip lists are rebuilt whenever the stored count needs a different
// capacity, so they hold exactly that many.
template <>
struct SerializeTraits<dynamic_array<PPtr<AnimationClip>>>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef PPtr<AnimationClip> value_type;
    static const char* GetTypeString() { return "vector"; }
    static void Resize(dynamic_array<PPtr<AnimationClip>>& list, size_t count)
    {
        if (list.size() == count)
            return;
        if (count > list.size() && list.capacity() == count)
        {
            list.resize_initialized(count);
            return;
        }
        dynamic_array<PPtr<AnimationClip>> exact(list.get_memory_label());
        exact.reserve(count);
        for (size_t i = 0; i < count && i < list.size(); ++i)
            exact.push_back(list[i]);
        exact.resize_initialized(count);
        list.swap(exact);
    }
};
