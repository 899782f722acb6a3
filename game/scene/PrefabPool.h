#pragma once
// PrefabPool: the free list of one mover template. Last in, first out; the
// snapshot keeps the table ids of the free instances by position.
#include <cstdint>
#include <string>
#include <vector>

#include "game/scene/Tracked.h"

namespace zz::game
{

class Mover;

class PrefabPool : public TrackedObject
{
public:
    PrefabPool();

    int32_t Count() const { return static_cast<int32_t>(items.size()); }
    Mover* Pop();
    void Push(Mover* item);
    // Registration of the pool and its free instances (pool ids in list order).
    void SetUp();
    void TearDown();
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    void Dump(std::string& text, int32_t depth) const;
    bool UsesSharedIds() const { return freeIds == &SharedDefaultIds(); }
    const std::vector<int16_t>& GetFreeIds() const { return *freeIds; }

    static std::vector<int16_t>& SharedDefaultIds();
    static constexpr const char* kDumpSeparator = " ";
    static constexpr const char* kDumpEnd = "\n";

    std::vector<Mover*> items;

private:
    std::vector<int16_t>* freeIds;
    std::vector<int16_t> ownIds;
};

} // namespace zz::game
