/*
 * Keeps a clip's curves, cached time range and linked states in step, and saves and loads them. A
 * load, a curve clear or a reset of derived data messages the Motion users, marks the range as
 * unknown and runs the global hook; GetClipRange then measures muscle clip, curves and events
 * anew. Code that edits curves through the getters has to call ResetClipDerivedData for the same
 * effect. Transfer hands rotation curves to TransferRotationCurves, which packs those of a
 * compressed clip on write and unpacks them on read.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
ClipChangeHook g_ClipChangeHook = nullptr;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Skips non-finite bounds one by one, so a curve with an infinite or NaN end cannot spoil the
// range. From (inf, -inf), adding (0.5, 2) and then (0, 1) gives (0, 2).
void Widen(std::pair<float, float>& range, float first, float last)
{
    if (std::isfinite(first))
        range.first = std::min(range.first, first);
    if (std::isfinite(last))
        range.second = std::max(range.second, last);
}

template <class Records>
void WidenByCurves(std::pair<float, float>& range, const Records& records)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].curve.keys.empty())
        {
            std::pair<float, float> r = records[i].curve.GetRange();
            Widen(range, r.first, r.second);
        }
}

constexpr int32_t kAnimatorClassID = 95;
} // namespace

// ---- the state-user list ----

void ClipStateList::PushBack(ClipStateNode& node)
{
    // Unlinking first lets a node move here from another list without leaving its old neighbours
    // pointing at it. The root closes the ring, so inserting before it appends, even when the list
    // is empty.
    Remove(node);
    node.prev = m_Root.prev;
    node.next = &m_Root;
    m_Root.prev->next = &node;
    m_Root.prev = &node;
}

// Needs no list, since the node's neighbours, the root among them, hold the links to mend. Null
// links mark a free node, which makes a second Remove do nothing.
void ClipStateList::Remove(ClipStateNode& node)
{
    if (!node.IsLinked())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = node.next = nullptr;
}

void ClipStateList::Clear()
{
    while (!Empty())
        Remove(*m_Root.next);
}

size_t ClipStateList::Size() const
{
    size_t n = 0;
    for (const ClipStateNode* node = m_Root.next; node != &m_Root; node = node->next)
        ++n;
    return n;
}

void SetClipChangeHook(ClipChangeHook hook)
{
    g_ClipChangeHook = hook;
}

ClipChangeHook GetClipChangeHook()
{
    return g_ClipChangeHook;
}

// ---- the clip ----

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode) : Motion(label, mode)
{
}

AnimationClip::~AnimationClip() = default;

// The hook runs before the list is cleared, so on destruction it can still walk the states that
// play this clip.
void AnimationClip::RunChangeHook(AnimationClip* clip)
{
    if (g_ClipChangeHook != nullptr)
        g_ClipChangeHook(clip, m_StateUsers);
    if (clip == nullptr)
        m_StateUsers.Clear();
}

// The inverted pair means "not computed" and is also the neutral start for Widen, as the first
// finite bounds replace it.
void AnimationClip::InvalidateRange()
{
    m_Range = {kInfinity, -kInfinity};
}

void AnimationClip::CleanupOnDestroy()
{
    RunChangeHook(nullptr);
    SendToUsers(kOnDidDeleteMotion);
    Motion::CleanupOnDestroy();
}

// The range is reset before the hook runs, so a hook that asks for it gets one measured from the
// loaded curves.
void AnimationClip::AfterLoad(int mode)
{
    Motion::AfterLoad(mode);
    SendToUsers(kOnDidModifyMotion);
    InvalidateRange();
    RunChangeHook(this);
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base call replaces the name. Null counts as empty here, so setting null
    // on an unnamed clip sends no message.
    const bool same = std::strcmp(name != nullptr ? name : "", GetName()) == 0;
    Motion::SetName(name);
    if (!same)
        SendToUsers(kOnDidModifyMotion);
}

// Returns the cached pair unless it is the marker from InvalidateRange. Otherwise the muscle
// clip's times, used for non-legacy clips, are widened by curves and events: muscle times (0, 2)
// and a float curve from 0.5 to 3 give (0, 3).
std::pair<float, float> AnimationClip::GetClipRange()
{
    if (m_Range.first != kInfinity || m_Range.second != -kInfinity)
        return m_Range;
    std::pair<float, float> range(kInfinity, -kInfinity);
    if (!m_Legacy)
        if (const zuzuvoz::ClipMuscleConstant* muscle = GetMuscleClip())
            range = {muscle->m_StartTime, muscle->m_StopTime};
    WidenByCurves(range, m_RotationCurves);
    WidenByCurves(range, m_EulerCurves);
    WidenByCurves(range, m_PositionCurves);
    WidenByCurves(range, m_ScaleCurves);
    WidenByCurves(range, m_FloatCurves);
    for (size_t i = 0; i < m_PPtrCurves.size(); ++i)
    {
        const dynamic_array<PPtrKeyframe>& keys = m_PPtrCurves[i].curve;
        // Reads just the first and last key, so keys must be in time order, as must the events
        // below. The last key lasts one more frame: at 60 samples per second, a key at 1.0 ends at
        // about 1.017.
        if (!keys.empty())
            Widen(range, keys[0].time, keys[keys.size() - 1].time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
        Widen(range, m_Events[0].time, m_Events[m_Events.size() - 1].time);
    // A clip with nothing to measure counts as one second long; otherwise the marker would be
    // returned as a real range.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_Range = range;
    return m_Range;
}

// Events, sample rate and bounds stay. The muscle data goes too, or it would still supply a time
// range for curves that are gone.
void AnimationClip::ClearClipCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ResetClipDerivedData(true);
}

// Passing false keeps the muscle clip and its bindings but still resets the range and tells the
// users.
void AnimationClip::ResetClipDerivedData(bool withMuscleData)
{
    if (withMuscleData)
    {
        m_Muscle.Reset();
        m_ClipBindingConstant.genericBindings.clear();
        m_ClipBindingConstant.pptrCurveMapping.clear();
    }
    SendToUsers(kOnDidModifyMotion);
    InvalidateRange();
    RunChangeHook(this);
}

namespace
{
// Copies the whole record to keep what it holds besides the curve, then overwrites the curve with
// the cut. Source and destination must be different lists, because push_back would lengthen the
// one being walked.
template <class Records>
void CopyRange(const Records& source, Records& destination, bool addLoopFrame, float first, float last)
{
    for (size_t i = 0; i < source.size(); ++i)
    {
        typename Records::value_type record = source[i];
        if (!source[i].curve.GetSubCurve(first, last, record.curve))
            continue;
        if (addLoopFrame && !record.curve.keys.empty())
            record.curve.AddLoopKey(last - first);
        record.curve.InvalidateCaches();
        destination.push_back(record);
    }
}
} // namespace

// The bounds may come in either order. Curves are appended to those already in the destination;
// m_PPtrCurves and events are not copied. The destination's range and users are not refreshed
// here, which leaves ResetClipDerivedData to the caller.
void AnimationClip::CopyClipCurveRange(AnimationClip& destination, bool addLoopFrame, float a, float b) const
{
    const float first = std::min(a, b), last = std::max(a, b);
    CopyRange(m_RotationCurves, destination.m_RotationCurves, addLoopFrame, first, last);
    CopyRange(m_EulerCurves, destination.m_EulerCurves, addLoopFrame, first, last);
    CopyRange(m_PositionCurves, destination.m_PositionCurves, addLoopFrame, first, last);
    CopyRange(m_ScaleCurves, destination.m_ScaleCurves, addLoopFrame, first, last);
    CopyRange(m_FloatCurves, destination.m_FloatCurves, addLoopFrame, first, last);
}

// Entry i of out belongs to rotation curve i. Negative key times are logged once per call and the
// curves are compressed anyway; the tolerance lets rounding errors just below 0 pass.
void AnimationClip::CompressClipRotationCurves(CompressedCurves& out) const
{
    out.clear();
    out.resize_initialized(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        if (!reported && !curve.curve.keys.empty() && curve.curve.keys[0].time < -0.00001f)
        {
            // clang-format off
            LogFormatted(kLogMessage, GetInstanceID(), "Animation Clip %s contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!", GetName());
            // clang-format on
            reported = true;
        }
        CompressRotationCurve(out[i], curve);
    }
}

// Fills a separate list and swaps it in at the end, so a corrupt entry, even the last, leaves the
// present curves untouched.
bool AnimationClip::ExpandClipRotationCurves(const CompressedCurves& in)
{
    QuaternionCurves expanded(m_RotationCurves.get_memory_label());
    ResizeCurveRecordList(expanded, in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        std::string error;
        if (!ExpandRotationCurve(in[i], expanded[i], &error))
        {
            LogFormatted(kLogError, GetInstanceID(), "Animation Clip %s has a corrupt compressed rotation curve: %s",
                         GetName(), error.c_str());
            return false;
        }
    }
    m_RotationCurves.swap(expanded);
    return true;
}

// ---- motion queries ----

float AnimationClip::GetAverageDuration() const
{
    // A clip with curves but no muscle clip reports 0 here, although GetClipRange still measures
    // its curves.
    const zuzuvoz::ClipMuscleConstant* m = GetMuscleClip();
    return m != nullptr ? m->m_StopTime - m->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    const zuzuvoz::ClipMuscleConstant* m = GetMuscleClip();
    return m != nullptr ? m->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    const zuzuvoz::ClipMuscleConstant* m = GetMuscleClip();
    return m != nullptr ? Vector3f(m->m_AverageSpeed.x, m->m_AverageSpeed.y, m->m_AverageSpeed.z)
                        : Vector3f(0, 0, 0);
}

// Raises the linear speed by the square of half the angular speed: velocity (3, 0, 4) has length
// 5, and an angular speed of 1 gives 5 * (1 + 0.25) = 6.25. A clip that turns on the spot gives 0.
float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float half = GetAverageAngularSpeed() / 2.0f;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (1.0f + half * half);
}

bool AnimationClip::IsLooping() const
{
    const zuzuvoz::ClipMuscleConstant* m = GetMuscleClip();
    return m != nullptr && m->m_LoopTime;
}

// One curve of class 95 in a slot above 13 is enough; lower slots do not count. Float curves hold
// the attribute as text and are hashed first, while bindings are looked up by the value they
// store.
bool AnimationClip::IsHumanMotion() const
{
    for (size_t i = 0; i < m_FloatCurves.size(); ++i)
    {
        const FloatCurve& f = m_FloatCurves[i];
        if (f.classID == kAnimatorClassID &&
            zuzuvoz::human::FindHumanCurveSlot(ComputeCRC32(f.attribute.c_str(), f.attribute.size())) > 13)
            return true;
    }
    if (GetMuscleClip() != nullptr)
    {
        const dynamic_array<GenericBinding>& bindings = m_ClipBindingConstant.genericBindings;
        for (size_t i = 0; i < bindings.size(); ++i)
            if (bindings[i].classID == kAnimatorClassID && zuzuvoz::human::FindHumanCurveSlot(bindings[i].attribute) > 13)
                return true;
    }
    return false;
}

dynamic_array<int32_t> AnimationClip::GetAnimationClips() const
{
    dynamic_array<int32_t> out(kMemDynamicArray);
    out.push_back(GetInstanceID());
    return out;
}

// ---- transfer ----

// Data stored before version 5 named the root motion "Motion*".
void AnimationClip::RenameRootMotionCurves()
{
    // Names are matched whole and on curves of class 95 alone; other curves keep theirs.
    static const char* const kRenames[7][2] = {
        {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
        {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
    };
    for (size_t i = 0; i < m_FloatCurves.size(); ++i)
    {
        FloatCurve& f = m_FloatCurves[i];
        if (f.classID != kAnimatorClassID)
            continue;
        for (const auto& rename : kRenames)
            if (f.attribute == rename[0])
            {
                f.attribute = rename[1];
                break;
            }
    }
}

template <class TF>
void AnimationClip::TransferRotationCurves(TF& transfer)
{
    // Branches on m_Compressed, which must have been transferred before. Apart from reference
    // remapping and the skip flag, both forms pass the same two fields in the same order, so the
    // layout does not depend on the flag.
    const bool skipCompressed = (transfer.GetFlags() & kSkipCompressedRotationCurves) != 0;
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        if constexpr (!zuzuvoz::kIsRemapTransfer<TF>) // they hold no references
        {
            CompressedCurves discarded(kMemTempAlloc);
            transfer.Transfer(discarded, "m_CompressedRotationCurves", kHideInEditorMask);
        }
        return;
    }
    // Writes an empty list, and on a read keeps the member untouched until the compressed curves
    // have been expanded.
    QuaternionCurves empty(kMemTempAlloc);
    transfer.Transfer(empty, "m_RotationCurves", kHideInEditorMask);
    if (skipCompressed)
        return;
    CompressedCurves compressed(kMemTempAlloc);
    if constexpr (zuzuvoz::kIsStreamWriteTransfer<TF>)
    {
        CompressClipRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else if constexpr (zuzuvoz::kIsTypeTreeTransfer<TF>)
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    else if constexpr (zuzuvoz::kIsRemapTransfer<TF>)
        return;
    else if constexpr (zuzuvoz::kIsConvertingTransfer<TF>)
    {
        // Only data that holds the field replaces the clip's curves.
        ConversionFunction* conversion = nullptr;
        // BeginField serves as a test for presence; the field is closed again and then read in
        // full by Transfer.
        const int found = transfer.BeginField("m_CompressedRotationCurves", "vector", &conversion,
                                              ConvertingReadTransfer::kAnyStoredTypeName);
        if (found == 0)
            return;
        transfer.EndField();
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        // After an out-of-bounds read the list may be incomplete, so it is not expanded. One that
        // was read within bounds but fails to expand is reported as corrupt.
        if (!transfer.GetCachedReader().IsOutOfBounds() && !ExpandClipRotationCurves(compressed))
            transfer.GetCachedReader().ReportCorrupted();
    }
    else
    {
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        if (!transfer.GetCachedReader().IsOutOfBounds() && !ExpandClipRotationCurves(compressed))
            transfer.GetCachedReader().ReportCorrupted();
    }
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving a field breaks data that is read
    // without conversion.
    Motion::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 16);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditorMask);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (zuzuvoz::kIsConvertingTransfer<TransferFunction>)
    {
        // Runs after m_FloatCurves has been read, since both the test and the renaming work on it.
        if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
            RenameRootMotionCurves();
        // Up to version 5 a number held the type: 1 sets m_Legacy, while 2 clears it. This
        // replaces what the m_Legacy transfer above left.
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    m_Muscle.Transfer(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

void AnimationClip::RegisterClass()
{
    RegisterObjectClass<AnimationClip, Motion>("AnimationClip", "", 74, false, false, [] {
        RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
        RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
        // Bound clips are AnimationClips: blend trees time them by their muscle clip.
        zuzuvoz::SetClipMuscleAccessor([](const void* clip) -> const zuzuvoz::ClipMuscleConstant* {
            // The cast from void requires a non-null pointer that was an AnimationClip pointer,
            // not one to a base class.
            return static_cast<const AnimationClip*>(clip)->GetMuscleClip();
        });
    });
}
