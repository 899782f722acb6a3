#pragma once

// The muscle clip: one in-place block per animation clip with its curves in
// streamed, dense and constant form, the poses it starts and ends with and
// its loop settings, and the human pose records it is made of. Fixed arrays
// have the capacities of the file format.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/Controller.h"

namespace zuzuvoz
{
enum : uint32_t
{
    kHumanGoalCount = 4,
    kHandDoFCount = 20,
    kHumanDoFCount = 52,
    kHumanTDoFCount = 7,
    kClipIndexArrayCount = 155,
};

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    float3 m_HintT{0, 0, 0, 0};
    float m_HintWeightT = 0;
    static const char* GetTypeString() { return "HumanGoal"; }
    static constexpr size_t kStreamBytes = 64;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_X, "m_X");
        TransferBlockField(t, m_WeightT, "m_WeightT");
        TransferBlockField(t, m_WeightR, "m_WeightR");
        TransferBlockField(t, m_HintT, "m_HintT");
        TransferBlockField(t, m_HintWeightT, "m_HintWeightT");
    }
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;
    static const char* GetTypeString() { return "HandPose"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_GrabX, "m_GrabX");
        TransferStaticArray(t, m_DoFArray, "m_DoFArray");
        TransferBlockField(t, m_Override, "m_Override");
        TransferBlockField(t, m_CloseOpen, "m_CloseOpen");
        TransferBlockField(t, m_InOut, "m_InOut");
        TransferBlockField(t, m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition{0, 0, 0, 0};
    float4 m_LookAtWeight{0, 0, 0, 0};
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanDoFCount] = {};
    float3 m_TDoFArray[kHumanTDoFCount] = {};
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_RootX, "m_RootX");
        TransferBlockField(t, m_LookAtPosition, "m_LookAtPosition");
        TransferBlockField(t, m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(t, m_GoalArray, "m_GoalArray");
        TransferBlockField(t, m_LeftHandPose, "m_LeftHandPose");
        TransferBlockField(t, m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(t, m_DoFArray, "m_DoFArray");
        TransferStaticArray(t, m_TDoFArray, "m_TDoFArray");
    }
};

struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;
    static const char* GetTypeString() { return "StreamedClip"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, dataSize, data, "data");
        TransferBlockField(t, curveCount, "curveCount");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(data, dataSize); }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
    static const char* GetTypeString() { return "DenseClip"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_FrameCount, "m_FrameCount");
        TransferBlockField(t, m_CurveCount, "m_CurveCount");
        TransferBlockField(t, m_SampleRate, "m_SampleRate");
        TransferBlockField(t, m_BeginTime, "m_BeginTime");
        TransferBlockArray(t, m_SampleArraySize, m_SampleArray, "m_SampleArray");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_SampleArray, m_SampleArraySize); }
};

struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data;
    static const char* GetTypeString() { return "ConstantClip"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, curveCount, data, "data"); }
    template <class W> void BlobLinks(W& w) const { w.Link(data, curveCount); }
};

struct Clip;
// Whether the key stream's frames lie inside its data and name streamed
// curves only, and a dense part with curves has rows for all of them; logs
// the first fault. Readers refuse a clip that fails.
bool ValidateClip(const Clip& clip);

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
    static const char* GetTypeString() { return "Clip"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_StreamedClip, "m_StreamedClip");
        TransferBlockField(t, m_DenseClip, "m_DenseClip");
        TransferBlockField(t, m_ConstantClip, "m_ConstantClip");
        TransferOffsetPtr(t, m_Binding, "m_Binding");
        if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
        {
            if (!StoredDataRefused(t) && !ValidateClip(*this))
                RefuseStoredData(t);
        }
    }
    template <class W> void BlobLinks(W& w) const
    {
        m_StreamedClip.BlobLinks(w);
        m_DenseClip.BlobLinks(w);
        m_ConstantClip.BlobLinks(w);
        w.Link(m_Binding);
    }
};

struct ClipMuscleConstant;
// Whether every slot of the index array names -1 or a curve of the clip, and
// a stored reference pose holds a value for each named curve; logs the first
// fault. Readers refuse a muscle clip that fails, so no sample reads past its
// values.
bool ValidateMuscleClip(const ClipMuscleConstant& muscle);

struct ValueDelta
{
    float m_Start = 0;
    float m_Stop = 0;
    static const char* GetTypeString() { return "ValueDelta"; }
    static constexpr size_t kStreamBytes = 8;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_Start, "m_Start");
        TransferBlockField(t, m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed{0, 0, 0, 0};
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kClipIndexArrayCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        TransferBlockField(t, m_DeltaPose, "m_DeltaPose");
        TransferBlockField(t, m_StartX, "m_StartX");
        TransferBlockField(t, m_StopX, "m_StopX");
        TransferBlockField(t, m_LeftFootStartX, "m_LeftFootStartX");
        TransferBlockField(t, m_RightFootStartX, "m_RightFootStartX");
        TransferBlockField(t, m_AverageSpeed, "m_AverageSpeed");
        TransferOffsetPtr(t, m_Clip, "m_Clip");
        TransferBlockField(t, m_StartTime, "m_StartTime");
        TransferBlockField(t, m_StopTime, "m_StopTime");
        TransferBlockField(t, m_OrientationOffsetY, "m_OrientationOffsetY");
        TransferBlockField(t, m_Level, "m_Level");
        TransferBlockField(t, m_CycleOffset, "m_CycleOffset");
        TransferBlockField(t, m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferStaticArray(t, m_IndexArray, "m_IndexArray");
        TransferBlockArray(t, m_ValueArrayDeltaCount, m_ValueArrayDelta, "m_ValueArrayDelta");
        TransferBlockArray(t, m_ValueArrayReferencePoseCount, m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
        TransferBlockField(t, m_Mirror, "m_Mirror");
        TransferBlockField(t, m_LoopTime, "m_LoopTime");
        TransferBlockField(t, m_LoopBlend, "m_LoopBlend");
        TransferBlockField(t, m_LoopBlendOrientation, "m_LoopBlendOrientation");
        TransferBlockField(t, m_LoopBlendPositionY, "m_LoopBlendPositionY");
        TransferBlockField(t, m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        TransferBlockField(t, m_StartAtOrigin, "m_StartAtOrigin");
        TransferBlockField(t, m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        TransferBlockField(t, m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        TransferBlockField(t, m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        TransferBlockField(t, m_HeightFromFeet, "m_HeightFromFeet");
        t.Align();
        // Older clips had one loop switch.
        if constexpr (kIsConvertingTransfer<TF>)
            if (t.IsVersionSmallerOrEqual(1))
                m_LoopTime = m_LoopBlend;
        if constexpr (kIsStreamReadTransfer<TF> || kIsConvertingTransfer<TF>)
        {
            if (!StoredDataRefused(t) && !ValidateMuscleClip(*this))
                RefuseStoredData(t);
        }
    }
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_Clip);
        w.Link(m_ValueArrayDelta, m_ValueArrayDeltaCount);
        w.Link(m_ValueArrayReferencePose, m_ValueArrayReferencePoseCount);
    }
};
} // namespace zuzuvoz
