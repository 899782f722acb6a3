// Feeds arbitrary bytes to the stored type-tree reader in every form: the
// first byte picks the file version and byte order. A tree that reads must
// write back to a tree that reads and compares equal.
#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTree.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SetConsoleHook(Quiet);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    static const int kVersions[] = {2, 3, 6, 9, 10, 11, 15, 22};
    int version = kVersions[data[0] & 7];
    bool swap = (data[0] & 8) != 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    TypeTree tree;
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    if (!ReadTypeTree(tree, cursor, end, version, swap))
        return 0;
    if (cursor < bytes.data() || cursor > end)
        __builtin_trap();
    // Walk every node the way the readers do.
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        volatile size_t n = std::strlen(it.Name()) + std::strlen(it.TypeName());
        (void)n;
        it.Parent();
        it.NextSibling();
        it.LastChild();
        if (it.Node().isArray && it.ArrayElement().IsNull())
            __builtin_trap();
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteTypeTree(tree, again, version, swap);
    TypeTree back;
    const uint8_t* c2 = again.data();
    if (!ReadTypeTree(back, c2, again.data() + again.size(), version, swap) || !CompareTypeTrees(tree, back))
        __builtin_trap();
    return 0;
}
