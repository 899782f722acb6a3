/*
 * Walks the hierarchy from a start transform depth first, scores candidates against the skeleton
 * and returns the best one. With useHierarchy the score is the number of skeleton nodes reached by
 * matching path hashes, carried down the recursion as a CRC register so that each child only adds
 * its own name. Otherwise it is the number of matches between child name hashes and nameIds.
 */
#include "Runtime/Animation/AvatarRootSearch.h"

#include <cstring>
#include <vector>

#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const char* NameOf(const Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->GetName() : "";
}

// The register is the complement of the finished CRC value.
uint32_t Feed(uint32_t state, const char* text, size_t length)
{
    return ~ComputeCRC32(text, length, ~state);
}

void ListDepthFirst(Transform* transform, std::vector<Transform*>& out)
{
    out.push_back(transform);
    for (int i = 0; i < transform->GetChildCount(); ++i)
        ListDepthFirst(transform->GetChild(i), out);
}
} // namespace

uint32_t AvatarChildPathState(uint32_t parentState, const char* name)
{
    uint32_t state = parentState;
    // No slash precedes the first name, so "Hips" then "Spine" hashes as "Hips/Spine", not
    // "/Hips/Spine".
    if (state != kAvatarEmptyPathState)
        state = Feed(state, "/", 1);
    return Feed(state, name, std::strlen(name));
}

AvatarChildMatch FindChildByPathId(Transform& transform, uint32_t parentState, uint32_t pathId, int firstChild)
{
    const int count = transform.GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        // Starting at 2 of 3 children tries 2, 0, 1. With no children the loop body never runs, so
        // the modulo never divides by zero.
        Transform* child = transform.GetChild(int((unsigned(firstChild) + unsigned(i)) % unsigned(count)));
        const uint32_t state = AvatarChildPathState(parentState, NameOf(*child));
        if (~state == pathId)
            return {child, state};
    }
    return {nullptr, 0};
}

int MatchSkeletonBelow(Transform& transform, const zuzuvoz::Skeleton& skeleton, int parentIndex, uint32_t parentState)
{
    const zuzuvoz::Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    if (nodes == nullptr || ids == nullptr || parentIndex < 0)
        return 0;
    int count = 0;
    int matched = 0;
    // The scan starts at the parent's own index because it relies on children following their
    // parent in the node array.
    for (uint32_t j = uint32_t(parentIndex); j < skeleton.m_Count; ++j)
    {
        if (nodes[j].m_ParentId != parentIndex)
            continue;
        // Passing the matches so far as the first child makes siblings listed in skeleton order
        // hit at the first try.
        const AvatarChildMatch match = FindChildByPathId(transform, parentState, ids[j], matched);
        if (match.child == nullptr)
            continue;
        count += MatchSkeletonBelow(*match.child, skeleton, int(j), match.state) + 1;
        ++matched;
    }
    return count;
}

int CountChildNameMatches(Transform& transform, const zuzuvoz::Skeleton& skeleton, const uint32_t* nameIds)
{
    if (transform.GetChildCount() == 0 || nameIds == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < transform.GetChildCount(); ++i)
    {
        const char* name = NameOf(*transform.GetChild(i));
        const uint32_t id = ComputeCRC32(name, std::strlen(name));
        for (uint32_t j = 0; j < skeleton.m_Count; ++j)
            if (nameIds[j] == id)
                ++count;
    }
    return count;
}

Transform* FindAvatarRoot(const zuzuvoz::Skeleton& skeleton, const uint32_t* nameIds, Transform* start,
                          bool useHierarchy)
{
    if (start == nullptr)
        return nullptr;
    std::vector<Transform*> list;
    list.reserve(size_t(skeleton.m_Count) * 2);
    ListDepthFirst(start, list);
    Transform* best = nullptr;
    int bestScore = 0;
    // Only a strictly higher score replaces the best, so the first in depth-first order wins a
    // tie. With 10 transforms, a score of 6 at i = 3 ends the search, since 6 are left.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Node 0 stands for the candidate itself, so its name is not compared.
        const int score = useHierarchy ? MatchSkeletonBelow(*list[i], skeleton, 0, kAvatarEmptyPathState)
                                       : CountChildNameMatches(*list[i], skeleton, nameIds);
        if (score > bestScore)
        {
            bestScore = score;
            best = list[i];
        }
        // No transform further down can hold more nodes than remain.
        if (int64_t(bestScore) >= int64_t(list.size()) - 1 - int64_t(i))
            break;
    }
    return best;
}
