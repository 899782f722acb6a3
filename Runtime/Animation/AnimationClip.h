#pragma once

// AnimationClip: the asset that holds animation curves, events and the
// muscle clip. Persistent type id 74, a Motion. It caches its time range,
// tells the animation states that play it (through the clip-change hook the
// animation component installs) and its Motion users of changes, and
// converts its rotation curves to and from their compressed form on save
// and load. Serialized class version 6.

#include <cstdint>
#include <utility>

#include "Runtime/Animation/ClipBindings.h"
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/Animation/ClipMuscle.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RotationCompression.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class AnimationState;
class AnimationClip;

// Transfer option: the reference walk of the unused-asset collector; a
// compressed clip then leaves its compressed curves out of its layout.
enum : uint32_t
{
    kSkipCompressedRotationCurves = 0x2000000,
};

// The animation states that play a clip, linked into it by the animation
// component; the clip hands the list to the clip-change hook.
struct ClipStateNode
{
    AnimationState* state = nullptr;
    ClipStateNode* prev = nullptr;
    ClipStateNode* next = nullptr;
    bool IsLinked() const { return prev != nullptr; }
};

class ClipStateList
{
public:
    ClipStateList() { m_Root.prev = m_Root.next = &m_Root; }
    ClipStateList(const ClipStateList&) = delete;
    ClipStateList& operator=(const ClipStateList&) = delete;
    ~ClipStateList() { Clear(); }

    void PushBack(ClipStateNode& node);
    static void Remove(ClipStateNode& node);
    void Clear();
    bool Empty() const { return m_Root.next == &m_Root; }
    size_t Size() const;
    ClipStateNode* First() { return m_Root.next == &m_Root ? nullptr : m_Root.next; }
    ClipStateNode* Next(ClipStateNode* node) { return node->next == &m_Root ? nullptr : node->next; }

private:
    ClipStateNode m_Root;
};

// Called with the clip after a load or a change of its curves, and with
// null (the clip is going away) before its states are unlinked.
typedef void (*ClipChangeHook)(AnimationClip* clip, ClipStateList& states);
void SetClipChangeHook(ClipChangeHook hook);
ClipChangeHook GetClipChangeHook();

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<CompressedAnimationCurve> CompressedCurves;

    explicit AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimationClip() override;

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void SetName(const char* name) override;

    // The range every player uses: (start, stop), computed on demand.
    std::pair<float, float> GetClipRange();
    float GetLength() { return GetClipRange().second; }
    float GetFrameRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }

    void ClearClipCurves();
    void ResetClipDerivedData(bool withMuscleData);
    void CopyClipCurveRange(AnimationClip& destination, bool addLoopFrame, float a, float b) const;

    void CompressClipRotationCurves(CompressedCurves& out) const;
    bool ExpandClipRotationCurves(const CompressedCurves& in);

    // Motion queries (0 or false without a muscle clip).
    float GetAverageDuration() const;
    float GetAverageAngularSpeed() const;
    Vector3f GetAverageSpeed() const;
    float GetApparentSpeed() const;
    bool IsHumanMotion() const;
    bool IsLooping() const;
    bool IsLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    dynamic_array<int32_t> GetAnimationClips() const;

    zuzuvoz::ClipMuscleConstant* GetMuscleClip() const
    {
        return m_Muscle.GetStoredSize() != 0 ? m_Muscle.Get() : nullptr;
    }
    ClipMuscle& GetMuscle() { return m_Muscle; }
    ClipStateList& GetStateUsers() { return m_StateUsers; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    AnimationEventList& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    template <class TF>
    void TransferRotationCurves(TF& transfer);
    void RenameRootMotionCurves();
    void InvalidateRange();
    void RunChangeHook(AnimationClip* clip);

    ClipStateList m_StateUsers;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    bool m_Legacy = false;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves{kMemAnimation};
    Vector3Curves m_EulerCurves{kMemAnimation};
    Vector3Curves m_PositionCurves{kMemAnimation};
    Vector3Curves m_ScaleCurves{kMemAnimation};
    FloatCurves m_FloatCurves{kMemAnimation};
    PPtrCurves m_PPtrCurves{kMemAnimation};
    AnimationEventList m_Events{kMemAnimation};
    ClipMuscle m_Muscle;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_Range{0.0f, 0.0f};
    AABB m_Bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};
