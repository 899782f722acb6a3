/*
 * Builds a complete mixer constant in memory from a group count, snapshot names and a parameter
 * count. Build takes the constant and its arrays from the arena inside Built and links them
 * through the constant's offset pointers, so Built has to outlive whatever reads the constant.
 * Names go through SetNames, which packs them into one block. The numbers stored are simple
 * functions of the indices, so a test can work out what to expect.
 */
#pragma once

// Small mixer constants built in memory for the mixer suites.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"

namespace mixertest
{
using zuzuvoz::NewBlockArray;
using zuzuvoz::memory::ChainedAllocator;

template <class T> inline T* Array(ChainedAllocator& arena, std::initializer_list<T> values)
{
    T* a = NewBlockArray<T>(uint32_t(values.size()), arena);
    uint32_t i = 0;
    for (const T& v : values)
        a[i++] = v;
    return a;
}

inline void SetNames(ChainedAllocator& arena, uint32_t& size, zuzuvoz::OffsetPtr<char>& buffer, const std::vector<std::string>& names)
{
    std::string all;
    // Each name keeps its terminator and the size counts it: "A" and "Bc" give five bytes.
    for (const std::string& n : names)
        all += n + '\0';
    size = uint32_t(all.size());
    char* b = NewBlockArray<char>(size, arena);
    if (size != 0)
        std::memcpy(b, all.data(), size);
    buffer.Set(b);
}

// A small mixer: `groups` groups under the master, `snapshots` snapshots of
// `parameters` values; group i has volume parameter i, pitch parameter 0.
struct Built
{
    ChainedAllocator arena;
    AudioMixerConstant* c = nullptr;
};

inline void Build(Built& b, uint32_t groups, std::vector<std::string> snapshots, uint32_t parameters)
{
    b.c = zuzuvoz::NewBlock<AudioMixerConstant>(b.arena);
    AudioMixerConstant& c = *b.c;
    c.groupCount = groups;
    GroupConstant* g = NewBlockArray<GroupConstant>(groups, b.arena);
    AudioMixerGUID* ids = NewBlockArray<AudioMixerGUID>(groups, b.arena);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < groups; ++i)
    {
        // Group 0 is the root; the others hang directly under it.
        g[i].parentConstantIndex = i == 0 ? -1 : 0;
        // `parameters` must not be zero when there are groups. With three parameters, group 4 uses
        // index 1.
        g[i].volumeIndex = i % parameters;
        ids[i].value.data[0] = 100 + i;
        ids[i].value.data[1] = 200;
        ids[i].value.data[2] = 300;
        ids[i].value.data[3] = 400;
        names.push_back(i == 0 ? "Master" : "Group" + std::to_string(i));
    }
    c.groups.Set(g);
    c.groupGUIDs.Set(ids);
    SetNames(b.arena, c.groupNameBufferSize, c.groupNameBuffer, names);
    c.snapshotCount = uint32_t(snapshots.size());
    SnapshotConstant* s = NewBlockArray<SnapshotConstant>(c.snapshotCount, b.arena);
    for (uint32_t i = 0; i < c.snapshotCount; ++i)
    {
        s[i].nameHash = AudioMixerNameHash(snapshots[i].c_str());
        s[i].valueCount = parameters;
        float* v = NewBlockArray<float>(parameters, b.arena);
        // Snapshot 2's parameter 3 holds 23; values stay distinct between snapshots up to ten
        // parameters.
        for (uint32_t k = 0; k < parameters; ++k)
            v[k] = float(i * 10 + k);
        s[i].values.Set(v);
    }
    c.snapshots.Set(s);
    c.snapshotGUIDs.Set(NewBlockArray<AudioMixerGUID>(c.snapshotCount, b.arena));
    SetNames(b.arena, c.snapshotNameBufferSize, c.snapshotNameBuffer, snapshots);
}

} // namespace mixertest
