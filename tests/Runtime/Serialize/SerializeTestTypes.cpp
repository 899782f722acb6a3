#include "tests/Runtime/Serialize/SerializeTestTypes.h"

#include <algorithm>

namespace
{
void Reverse(uint8_t* p, int n)
{
    std::reverse(p, p + n);
}

size_t SwapNode(TypeTreeIterator node, uint8_t* data, size_t p)
{
    const TypeTreeNode& n = node.Node();
    if (n.isArray)
    {
        int32_t count;
        std::memcpy(&count, data + p, 4);
        Reverse(data + p, 4);
        p += 4;
        TypeTreeIterator element = node.ArrayElement();
        for (int32_t i = 0; i < count; ++i)
            p = SwapNode(element, data, p);
    }
    else if (node.FirstChild().IsNull())
    {
        // Typeless and char data are bytes; every other leaf is a scalar.
        if (n.byteSize > 1)
            Reverse(data + p, n.byteSize);
        p += size_t(n.byteSize);
    }
    else
        for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
            p = SwapNode(c, data, p);
    if (n.metaFlags & kAlignBytesFlag)
        p = (p + 3) & ~size_t(3);
    return p;
}
} // namespace

dynamic_array<uint8_t> SwapStreamByTree(TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> out(bytes);
    SwapNode(tree.Root(), out.data(), 0);
    return out;
}
