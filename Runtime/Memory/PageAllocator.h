#pragma once

// Pages for queues that are released all at once, with a hard limit of
// 8,192 pages; and a paged buffer that moves from page to page.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

class PageAllocator
{
public:
    static const int kMaxPages = 8192;

    PageAllocator(MemLabelIdentifier label, const char* name);
    ~PageAllocator() { ReleasePages(); }
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A new page, or null (and an error) past the limit. Any thread.
    void* AllocatePage(size_t bytes);
    // Frees every page; not concurrent with AllocatePage.
    void ReleasePages();
    int GetPageCount() const;

private:
    MemLabelIdentifier m_Label;
    const char* m_Name;
    // Only the first GetPageCount() slots are ever read, each written when
    // its page is taken: the table (64 KiB) is not cleared up front, as the
    // render node queues of every frame would pay for it.
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount{0};
};

class PagedBuffer
{
public:
    static const uint32_t kFirstPageSize = 0x8000;

    explicit PagedBuffer(PageAllocator& allocator);

    // Replaces the current page with a new one of `bytes` and resets the
    // used count; false (page unchanged) when the allocator refuses.
    bool AllocatePage(size_t bytes);
    // Room in the current page, or null when the page is too full.
    void* Reserve(size_t bytes)
    {
        if (m_Page == nullptr || bytes > m_Capacity - m_Used)
            return nullptr;
        void* p = m_Page + m_Used;
        m_Used += uint32_t(bytes);
        return p;
    }

    void* GetPage() const { return m_Page; }
    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_Allocator;
};
