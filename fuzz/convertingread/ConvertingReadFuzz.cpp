// Feeds arbitrary bytes to the converting reader: a stored tree (newer form)
// followed by object data, read through the tree into structures of several
// shapes, plainly and byte-swapped; the same data also goes through the
// stream readers.
//
// Input: flags byte, 32-bit tree length, the tree, then the data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The input is split into a stored type tree and object data, and the data is read into Root
// several times. If the tree parses, ConvertingReadTransfer reads through it from two start
// offsets; the plain and swapped stream readers then run whether it parsed or not. One templated
// Transfer per struct serves all the readers, so changing a field there changes every path at
// once.
bool Quiet(int, const char*, va_list)
{
    return false;
}

struct Leaf
{
    float x = 0;
    std::string s;
    uint8_t b = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(s, "s");
        t.Transfer(b, "b");
        // The single byte b would leave the position unaligned for whatever follows, such as the
        // next Leaf in m_Leaves.
        t.Align();
    }
};

struct Root
{
    int32_t i = 0;
    int16_t h = 0;
    double d = 0;
    uint64_t u = 0;
    std::string name;
    std::vector<int32_t> ints;
    std::vector<Leaf> leaves;
    std::vector<std::vector<std::string>> nested;
    dynamic_array<uint8_t> blob{kMemTempAlloc};
    Leaf leaf;
    static const char* GetTypeString() { return "Root"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(3);
        t.Transfer(i, "m_I");
        t.Transfer(h, "m_H");
        t.Transfer(d, "m_D");
        t.Transfer(u, "m_U");
        t.Transfer(name, "m_Name");
        t.Transfer(ints, "m_Ints");
        t.Transfer(leaves, "m_Leaves");
        t.Transfer(nested, "m_Nested");
        t.TransferTypeless(blob, "m_Blob");
        t.Transfer(leaf, "m_Leaf");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SetConsoleHook(Quiet);
        RegisterScalarConverters();
        RegisterEngineFieldRenames();
        return true;
    }();
    (void)once;
    if (size < 5)
        return 0;
    uint32_t flags = (data[0] & 1) ? uint32_t(kSwapEndianess) : 0u;
    uint32_t treeSize;
    // Copied because data + 1 need not be aligned for a 32-bit load. The length is taken in host
    // order even when the swap flag is set.
    std::memcpy(&treeSize, data + 1, 4);
    size_t rest = size - 5;
    // Keeps the tree inside the input: with 20 bytes in all, rest is 15, so a length of 100
    // becomes 15 and the object data is empty.
    if (treeSize > rest)
        treeSize = uint32_t(rest);
    TypeTree tree;
    const uint8_t* cursor = data + 5;
    bool haveTree = ReadTypeTree(tree, cursor, data + 5 + treeSize, 15, flags != 0);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Starts after the stated tree length, not at cursor, so bytes the tree reader left over are
    // not read as object data.
    bytes.assign(data + 5 + treeSize, data + size);
    MemoryCacheReader source(bytes);
    if (haveTree)
    {
        // The whole data, and a range that starts inside it.
        for (uint64_t start : {uint64_t(0), uint64_t(bytes.size() / 3)})
        {
            // Fresh for each range, so nothing read from the first carries over. Ten bytes of data
            // give ranges of 10 from offset 0 and 7 from offset 3.
            Root root;
            ConvertingReadTransfer transfer(source, start, bytes.size() - start, tree.Root(), flags);
            transfer.TransferRoot(root, (data[0] & 2) ? "Root" : "RenderSettings");
            transfer.End();
        }
    }
    // These two reads ignore flags, so each input of five bytes or more is tried in both byte
    // orders.
    Root plain;
    StreamReadTransfer reader;
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(plain, "Root");
    reader.GetCachedReader().End();
    Root swapped;
    SwappedStreamReadTransfer swappedReader;
    swappedReader.GetCachedReader().InitRead(source, 0, bytes.size());
    swappedReader.TransferRoot(swapped, "Root");
    swappedReader.GetCachedReader().End();
    return 0;
}
