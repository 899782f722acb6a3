/*
 * Hands out 128-byte-aligned pages by claiming table slots through an atomic counter, and frees
 * them together in ReleasePages. PagedBuffer draws from such an allocator but owns nothing: a page
 * it has moved on from stays in the table, and none may be used after the release.
 */
#include "Runtime/Memory/PageAllocator.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

PageAllocator::PageAllocator(MemLabelIdentifier label, const char* name) : m_Label(label), m_Name(name)
{
}

void* PageAllocator::AllocatePage(size_t bytes)
{
    int index = m_PageCount.fetch_add(1, std::memory_order_acq_rel);
    if (index >= kMaxPages)
    {
        // 256 MiB as the byte-size formatter prints it.
        LogFormatted(kLogError, 0, "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, "256.0 MB");
        return nullptr;
    }
    void* page = AllocateAligned(bytes, 128, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleasePages()
{
    // Refused requests also raise the counter and are not taken back, so it can pass the table's
    // end: after three refusals it reads 8,195 and is clamped to 8,192.
    int count = m_PageCount.exchange(0, std::memory_order_acq_rel);
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
    {
        FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
}

int PageAllocator::GetPageCount() const
{
    int count = m_PageCount.load(std::memory_order_acquire);
    return count > kMaxPages ? kMaxPages : count;
}

PagedBuffer::PagedBuffer(PageAllocator& allocator) : m_Allocator(&allocator)
{
    AllocatePage(kFirstPageSize);
}

bool PagedBuffer::AllocatePage(size_t bytes)
{
    void* page = m_Allocator->AllocatePage(bytes);
    if (page == nullptr)
        return false;
    m_Page = static_cast<char*>(page);
    m_Used = 0;
    m_Capacity = uint32_t(bytes);
    return true;
}
