#pragma once

// The transform of an Animator's hierarchy that matches its avatar's
// skeleton best: by node paths (has-transform-hierarchy on) or by counting
// children whose names the skeleton knows.

#include <cstdint>

class Transform;

namespace zuzuvoz
{
struct Skeleton;
}

// The CRC register of an empty path.
constexpr uint32_t kAvatarEmptyPathState = 0xFFFFFFFFu;

struct AvatarChildMatch
{
    Transform* child;
    uint32_t state;
};

// Null when no transform scores above 0 (the caller keeps its own).
Transform* FindAvatarRoot(const zuzuvoz::Skeleton& skeleton, const uint32_t* nameIds, Transform* start,
                          bool useHierarchy);
int MatchSkeletonBelow(Transform& transform, const zuzuvoz::Skeleton& skeleton, int parentIndex, uint32_t parentState);
// Children tried round-robin from `firstChild`; {null, 0} when none matches.
AvatarChildMatch FindChildByPathId(Transform& transform, uint32_t parentState, uint32_t pathId, int firstChild);
int CountChildNameMatches(Transform& transform, const zuzuvoz::Skeleton& skeleton, const uint32_t* nameIds);
// The path state of a child named `name` below a parent of state `parentState`.
uint32_t AvatarChildPathState(uint32_t parentState, const char* name);
