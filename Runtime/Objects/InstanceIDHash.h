#pragma once

// The hash functor of maps keyed by instance id (sparsehash tables with empty
// key -1 and deleted key -2): the instance-id map's own Jenkins hash.

#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/Object.h"

struct InstanceIDHash
{
    size_t operator()(int32_t id) const { return instance_id_map_detail::HashInstanceID(id); }
};
