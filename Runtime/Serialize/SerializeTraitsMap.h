#pragma once

// Serialize traits of std::multimap, apart from SerializeTraits.h so that
// the hundreds of units that include that one do not parse <map>. A class
// with a std::multimap field includes this; without it the field does not
// compile (std::multimap has no Transfer).

#include <map>
#include <utility>

#include "Runtime/Serialize/SerializeTraits.h"

template <class K, class V, class C, class A>
struct SerializeTraits<std::multimap<K, V, C, A>>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<K, V> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(std::multimap<K, V, C, A>& c) { c.clear(); }
    static void Insert(std::multimap<K, V, C, A>& c, value_type& entry)
    {
        c.emplace(std::move(entry.first), std::move(entry.second));
    }
};
