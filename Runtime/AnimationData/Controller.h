/*
 * Lays out a controller as a graph of plain blocks joined by OffsetPtr links, each array link
 * paired with its own count. The controller holds layers and state machines; a machine holds
 * states, any-state transitions and selectors; a state holds transitions and blend trees, and a
 * tree holds its nodes in one flat array. Each block's Transfer names its fields in stored order,
 * and BlobLinks reports its outgoing links with their counts. A new field must be added to
 * Transfer, and a new link to BlobLinks as well. Nodes and states also carry a version, so older
 * data can be converted after their fields are read.
 */
#pragma once

// Controller constants: layers, state machines, states, transitions,
// conditions, selectors, blend trees and the description of the controller
// parameters. Read from the controller asset into its arena, or built at
// run time for a one-state controller.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/ValueArray.h"

namespace zuzuvoz
{
// Destination values from here on address selector states.
enum : uint32_t
{
    kSelectorStateEncoding = 30000,
};

// An entry of the parameter description. FindValueIndex matches m_ID and returns the entry's place
// in the array, which is separate from m_Index.
struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;
    static const char* GetTypeString() { return "ValueConstant"; }
    // Three fields of four bytes each. The figure is written by hand, so it must follow any change
    // to Transfer.
    static constexpr size_t kStreamBytes = 12;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_ID, "m_ID");
        TransferBlockField(t, m_Type, "m_Type");
        TransferBlockField(t, m_Index, "m_Index");
    }
};

// Ids are not checked for duplicates here; lookup by id settles on the first.
struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, m_Count, m_ValueArray, "m_ValueArray"); }
    // The count goes along with the link because the pointer alone does not tell how many elements
    // it covers.
    template <class W> void BlobLinks(W& w) const { w.Link(m_ValueArray, m_Count); }
};

// Position of the first entry with this id; -1 for none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// A mask of 96 bits held in three words. A fresh mask is all zero, so it selects nothing until it
// is read or filled.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    static const char* GetTypeString() { return "HumanPoseMask"; }
    static constexpr size_t kStreamBytes = 12;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, word0, "word0");
        TransferBlockField(t, word1, "word1");
        TransferBlockField(t, word2, "word2");
    }
};

// Pairs a path hash with a weight; the weight starts at 0, so an element that is not filled in
// contributes nothing.
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    static constexpr size_t kStreamBytes = 8;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_PathHash, "m_PathHash");
        TransferBlockField(t, m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, m_Count, m_Data, "m_Data"); }
    template <class W> void BlobLinks(W& w) const { w.Link(m_Data, m_Count); }
};

// A layer refers to its state machine by index rather than by link, so several layers can name the
// same machine, each with its own motion set index.
struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_StateMachineIndex, "m_StateMachineIndex");
        TransferBlockField(t, m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        TransferBlockField(t, m_BodyMask, "m_BodyMask");
        TransferOffsetPtr(t, m_SkeletonMask, "m_SkeletonMask");
        TransferBlockField(t, m_Binding, "m_Binding");
        // The cast is part of the stored field name. It must stay as spelled, although the member
        // is a plain int32_t.
        TransferBlockField(t, m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        TransferBlockField(t, m_DefaultWeight, "m_DefaultWeight");
        TransferBlockField(t, m_IKPass, "m_IKPass");
        TransferBlockField(t, m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // The two flags before this take a single byte each, so the stream has to be aligned again
        // before whatever follows the layer.
        t.Align();
    }
    // A link to a single block is given without a count. The body mask is held by value and needs
    // no link.
    template <class W> void BlobLinks(W& w) const { w.Link(m_SkeletonMask); }
};

// One test of a transition. Transitions and selector transitions reach their conditions through
// links, so this block stays a fixed size.
struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;
    static const char* GetTypeString() { return "ConditionConstant"; }
    // Four fields of four bytes; there are no flags, so no padding is involved.
    static constexpr size_t kStreamBytes = 16;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_ConditionMode, "m_ConditionMode");
        TransferBlockField(t, m_EventID, "m_EventID");
        TransferBlockField(t, m_EventThreshold, "m_EventThreshold");
        TransferBlockField(t, m_ExitTime, "m_ExitTime");
    }
};

// A way out of a state, or out of any state, depending on which array links it. The two groups of
// flags in the middle and at the end of the fields are what shape its stored layout.
struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    // An array of links, not of conditions: an entry must be followed once more to reach the
    // condition, and it can be null.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // With kSelectorStateEncoding at 30000, a value of 3 names a state and 30001 names a selector
    // state.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    // The default of 0.9 says nothing about whether an exit time applies; that is held apart in
    // m_HasExitTime, which starts false.
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        TransferBlockField(t, m_DestinationState, "m_DestinationState");
        TransferBlockField(t, m_FullPathID, "m_FullPathID");
        TransferBlockField(t, m_ID, "m_ID");
        TransferBlockField(t, m_UserID, "m_UserID");
        TransferBlockField(t, m_TransitionDuration, "m_TransitionDuration");
        TransferBlockField(t, m_TransitionOffset, "m_TransitionOffset");
        TransferBlockField(t, m_ExitTime, "m_ExitTime");
        TransferBlockField(t, m_HasExitTime, "m_HasExitTime");
        TransferBlockField(t, m_HasFixedDuration, "m_HasFixedDuration");
        // Two one-byte flags precede the four-byte m_InterruptionSource. Without this the reader
        // would take that field, and those after it, from the wrong offset.
        t.Align();
        TransferBlockField(t, m_InterruptionSource, "m_InterruptionSource");
        TransferBlockField(t, m_OrderedInterruption, "m_OrderedInterruption");
        TransferBlockField(t, m_CanTransitionToSelf, "m_CanTransitionToSelf");
        t.Align();
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_ConditionConstantArray, m_ConditionConstantCount); }
};

// A slimmer transition used by selector states: a destination and its conditions, without timing.
// It has no one-byte fields, so Transfer needs no Align.
struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_Destination, "m_Destination");
        TransferBlockArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_ConditionConstantArray, m_ConditionConstantCount); }
};

// Groups the transitions of one selector. The order of the links is the stored order, and
// m_IsEntry marks the selector as an entry one.
struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlockField(t, m_FullPathID, "m_FullPathID");
        TransferBlockField(t, m_IsEntry, "m_IsEntry");
        t.Align();
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_TransitionConstantArray, m_TransitionConstantCount); }
};

// A pair of floats stored by value inside arrays, so it has no links and needs no BlobLinks.
struct Vector2f
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kVectorNode = true;
    static constexpr size_t kStreamBytes = 8;
    // Goes straight to the transfer's own method instead of TransferBlockField, as x and y are
    // plain floats; the order x, y is the stored one.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

// Thresholds of a one-dimensional blend. For nodes of stored version 1, ConvertStoredBlendTreeNode
// fills this same array from the node's own data.
struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_ChildThresholdArray, m_ChildCount); }
};

// A counted list of indices. It is a block of its own so that the lists in a two-dimensional blend
// can differ in length.
struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, m_Count, m_NeighborArray, "m_NeighborArray"); }
    template <class W> void BlobLinks(W& w) const { w.Link(m_NeighborArray, m_Count); }
};

// Data for a two-dimensional blend, in five arrays. Each has its own count and nothing here ties
// the counts together, so an index valid for one array must not be assumed valid for another.
struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
        TransferBlockArray(t, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        TransferBlockArray(t, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        TransferBlockArray(t, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        TransferBlockArray(t, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
    // Follows the same pairing as Transfer. A pointer given with another array's count would cover
    // too much or too little.
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_ChildPositionArray, m_ChildPositionCount);
        w.Link(m_ChildMagnitudeArray, m_ChildMagnitudeCount);
        w.Link(m_ChildPairVectorArray, m_ChildPairVectorCount);
        w.Link(m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount);
        w.Link(m_ChildNeighborListArray, m_ChildNeighborListCount);
    }
};

// Holds one event id per child, and a flag for normalised blend values.
struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        TransferBlockField(t, m_NormalizedBlendValues, "m_NormalizedBlendValues");
        t.Align();
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_ChildBlendEventIDArray, m_ChildCount); }
};

// Declared ahead because the converters below take these types by reference, while the Transfer
// templates further down call the converters.
struct BlendTreeNodeConstant;
struct StateConstant;
// Older stored forms, applied by the converting reader after a record's own
// fields: a node of version 1 kept its thresholds itself; a state of
// version 1 had no cycle offset, one of version 2 a leaf list of clip ids.
void ConvertStoredBlendTreeNode(BlendTreeNodeConstant& node, ConvertingReadTransfer& t);
void ConvertStoredStateConstant(StateConstant& state, ConvertingReadTransfer& t);

// An entry of the leaf list older states stored: ids numbered from the offset.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    // Added to an id's position in m_IDArray to form the new clip id: the first id maps to the
    // offset itself, the next to the offset plus one.
    uint32_t m_IndexOffset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    // Counts the array length and the offset, four bytes each. That is the size with an empty id
    // list; each id adds four more.
    static constexpr size_t kStreamBytes = 8;
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_Count, m_IDArray, "m_IDArray");
        TransferBlockField(t, m_IndexOffset, "m_IndexOffset");
    }
    template <class W> void BlobLinks(W& w) const { w.Link(m_IDArray, m_Count); }
};

// A node of a blend tree. Its children are named by index rather than by link, and the three blend
// data links belong to different kinds of blend, so a node can leave those it does not use null.
struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        // The version goes with the layout below. When stored fields change, raise it and teach
        // ConvertStoredBlendTreeNode the previous form, or older data will be read as if it were
        // current.
        t.SetVersion(2);
        TransferBlockField(t, m_BlendType, "m_BlendType");
        TransferBlockField(t, m_BlendEventID, "m_BlendEventID");
        TransferBlockField(t, m_BlendEventYID, "m_BlendEventYID");
        TransferBlockArray(t, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        TransferOffsetPtr(t, m_Blend1dData, "m_Blend1dData");
        TransferOffsetPtr(t, m_Blend2dData, "m_Blend2dData");
        TransferOffsetPtr(t, m_BlendDirectData, "m_BlendDirectData");
        TransferBlockField(t, m_ClipID, "m_ClipID");
        TransferBlockField(t, m_Duration, "m_Duration");
        TransferBlockField(t, m_CycleOffset, "m_CycleOffset");
        TransferBlockField(t, m_Mirror, "m_Mirror");
        t.Align();
        // The converter takes a ConvertingReadTransfer, so for other transfers the call must not
        // even be compiled. It runs last, because it looks at whether m_Blend1dData was already
        // read.
        if constexpr (kIsConvertingTransfer<TF>)
            ConvertStoredBlendTreeNode(*this, t);
    }
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_ChildIndices, m_ChildCount);
        w.Link(m_Blend1dData);
        w.Link(m_Blend2dData);
        w.Link(m_BlendDirectData);
    }
};

// The nodes lie flat in one array of links, and the tree shape comes from their child indices.
// Code walking the array must expect null entries, as ConvertStoredStateConstant does.
struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TF> void Transfer(TF& t) { TransferBlockArray(t, m_NodeCount, m_NodeArray, "m_NodeArray"); }
    template <class W> void BlobLinks(W& w) const { w.Link(m_NodeArray, m_NodeCount); }
};

// A state with its way out, its motions and its playing settings. Motions are found in two steps:
// the motion set picks an entry of the index array, and that entry picks a blend tree.
struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    // One entry per motion set: a position in m_BlendTreeConstantArray, or -1 when the set has no
    // tree. Test for -1 before using it as an index.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    // Counts trees, not motion sets, so it can be smaller than m_BlendTreeConstantIndexCount. With
    // three sets of which one is empty, the counts are 2 and 3.
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    // Stored as m_ID in older data; RegisterControllerFieldRenames registers the old name so that
    // such data still finds this field.
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        // Version 3 is the layout without the leaf list. Data of version 1 or 2 goes on to
        // ConvertStoredStateConstant at the end.
        t.SetVersion(3);
        TransferBlockArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlockArray(t, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray,
                           "m_BlendTreeConstantIndexArray");
        TransferBlockArray(t, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        TransferBlockField(t, m_NameID, "m_NameID");
        TransferBlockField(t, m_PathID, "m_PathID");
        TransferBlockField(t, m_FullPathID, "m_FullPathID");
        TransferBlockField(t, m_TagID, "m_TagID");
        TransferBlockField(t, m_SpeedParamID, "m_SpeedParamID");
        TransferBlockField(t, m_MirrorParamID, "m_MirrorParamID");
        TransferBlockField(t, m_CycleOffsetParamID, "m_CycleOffsetParamID");
        TransferBlockField(t, m_Speed, "m_Speed");
        TransferBlockField(t, m_CycleOffset, "m_CycleOffset");
        TransferBlockField(t, m_IKOnFeet, "m_IKOnFeet");
        TransferBlockField(t, m_WriteDefaultValues, "m_WriteDefaultValues");
        TransferBlockField(t, m_Loop, "m_Loop");
        TransferBlockField(t, m_Mirror, "m_Mirror");
        // Closes the run of four flags. It has to come before the conversion, which may read
        // further fields from the stream.
        t.Align();
        // Must stay after the fields: it overwrites m_CycleOffset for version 1 and rewrites clip
        // ids inside the blend trees that were just read.
        if constexpr (kIsConvertingTransfer<TF>)
            ConvertStoredStateConstant(*this, t);
    }
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_TransitionConstantArray, m_TransitionConstantCount);
        w.Link(m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount);
        w.Link(m_BlendTreeConstantArray, m_BlendTreeConstantCount);
    }
};

// States, any-state transitions and selectors are kept in three separate link arrays. Order
// matters, since states are referred to by position.
struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // A position in m_StateConstantArray. Zero is the default, so it names the first state, which
    // does not exist when the array is empty.
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        TransferBlockArray(t, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                           "m_AnyStateTransitionConstantArray");
        TransferBlockArray(t, m_SelectorStateConstantCount, m_SelectorStateConstantArray,
                           "m_SelectorStateConstantArray");
        TransferBlockField(t, m_DefaultState, "m_DefaultState");
        TransferBlockField(t, m_MotionSetCount, "m_MotionSetCount");
    }
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_StateConstantArray, m_StateConstantCount);
        w.Link(m_AnyStateTransitionConstantArray, m_AnyStateTransitionConstantCount);
        w.Link(m_SelectorStateConstantArray, m_SelectorStateConstantCount);
    }
};

// The root block from which the rest is reached. Layers and state machines are sibling arrays,
// with a layer pointing across by index, so their counts need not match.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    // Describes the parameters by id and type, while m_DefaultValues holds typed values. They are
    // separate links, and either can be null on its own.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_LayerCount, m_LayerArray, "m_LayerArray");
        TransferBlockArray(t, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        TransferOffsetPtr(t, m_Values, "m_Values");
        TransferOffsetPtr(t, m_DefaultValues, "m_DefaultValues");
    }
    // Reports the two arrays with their counts and the two single blocks without; the blocks below
    // them report their own links.
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_LayerArray, m_LayerCount);
        w.Link(m_StateMachineArray, m_StateMachineCount);
        w.Link(m_Values);
        w.Link(m_DefaultValues);
    }
};

// Returns null when the state block cannot be allocated. The transitions and blend trees passed in
// must outlive the state, since it only links to them; the pointer arrays that hold them are read
// during the call and can go afterwards. blendTrees needs motionSetCount entries.
StateConstant* CreateStateConstant(TransitionConstant** transitions, uint32_t transitionCount, uint32_t speedParamID,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, uint32_t mirrorParamID,
                                   uint32_t cycleOffsetParamID, float speed, float cycleOffset,
                                   BlendTreeConstant** blendTrees, uint32_t motionSetCount, uint32_t nameID,
                                   uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator);
// Accepts null. Meant for states from CreateStateConstant, whose arrays are separate allocations;
// blocks read from an asset live in its arena and must not be passed here.
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);

// Null when the machine block cannot be allocated. Each pointer array must hold as many entries as
// the count passed with it, and the blocks they name must stay alive as long as the machine.
StateMachineConstant* CreateStateMachineConstant(StateConstant** states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant** anyStateTransitions,
                                                 uint32_t anyStateTransitionCount, SelectorStateConstant** selectors,
                                                 uint32_t selectorCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator);
// Accepts null, and leaves the linked states, transitions and selectors alive. To release the
// states too, keep their pointers, because the machine's link array is gone after this call.
void DestroyStateMachineConstant(StateMachineConstant* stateMachine, memory::Allocator& allocator);

// Registers the older field names of the controller blocks with the
// field-rename registry (start-up).
void RegisterControllerFieldRenames();
} // namespace zuzuvoz
