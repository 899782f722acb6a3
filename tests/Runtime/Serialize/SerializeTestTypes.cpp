#include "tests/Runtime/Serialize/SerializeTestTypes.h"

#include <algorithm>
#include <cstring>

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
        // Typeless and char data are bytes; every other leaf is a scalar,
        // but for the word of a packed colour of version 2, whose r, g, b, a
        // bytes keep their order in either byte order.
        const TypeTreeIterator parent = node.Parent();
        const bool packedColour = !parent.IsNull() && parent.Node().version >= 2 &&
                                  std::strcmp(parent.TypeName(), "ColorRGBA") == 0 &&
                                  std::strcmp(node.Name(), "rgba") == 0;
        if (n.byteSize > 1 && !packedColour)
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
