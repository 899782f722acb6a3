/*
 * Pairs each name of the fixed vocabulary with the CRC-32 of its characters and gives out the
 * whole table or a single id by index. The hashing runs once, on the first request, and both
 * public functions read that one static table.
 */
#include "Runtime/AnimationData/ValueNames.h"

#include <cstring>

#include "Runtime/Utilities/Crc32.h"

namespace zuzuvoz
{
namespace
{
// The position in this list is the index taken by GetValueNameId, and the header's constants rely
// on it: "GravityWeight" must stay at 43, counting "T" as 0. If the list were shorter than
// kValueNameCount, the rest would be null pointers and strlen in the build would fail on them.
const char* const kValueNames[kValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

struct Table
{
    ValueNameEntry entries[kValueNameCount];
};

// The clearing sits in a static initialiser, so it runs once and a later call could not wipe
// entries already filled in.
Table* ClearedTable()
{
    static Table table;
    static const bool cleared = [] {
        for (ValueNameEntry& e : table.entries)
            e = {0, nullptr};
        return true;
    }();
    (void)cleared;
    return &table;
}

const Table& BuiltTable()
{
    // Thread-safe local statics: concurrent first callers wait for one build.
    static const Table& table = [&]() -> const Table& {
        Table* t = ClearedTable();
        // The hash covers the characters without the terminating NUL; an id computed elsewhere
        // must leave it out too, or it will not match.
        for (int i = 0; i < kValueNameCount; ++i)
            t->entries[i] = {ComputeCRC32(kValueNames[i], std::strlen(kValueNames[i])), kValueNames[i]};
        return *t;
    }();
    return table;
}
} // namespace

const ValueNameEntry* ValueNameTable() { return BuiltTable().entries; }

uint32_t GetValueNameId(int32_t index) { return ValueNameTable()[index].id; }
} // namespace zuzuvoz
