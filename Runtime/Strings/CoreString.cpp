/*
 * Supplies the BasicCoreString template with 16-byte aligned blocks under the caller's label.
 */
#include "Runtime/Strings/CoreString.h"

#include "Runtime/Memory/MemoryManager.h"

namespace core_string_detail
{
char* Allocate(size_t bytes, MemLabelIdentifier label)
{
    return static_cast<char*>(AllocateAligned(bytes, 16, label, kAllocateOptionNone, "", __LINE__));
}

void Free(char* block, MemLabelIdentifier label)
{
    // Growing from inline storage leaves no old block, and reserve and resize pass that null
    // straight here.
    if (block != nullptr)
        FreeWithLabel(block, label);
}
} // namespace core_string_detail
