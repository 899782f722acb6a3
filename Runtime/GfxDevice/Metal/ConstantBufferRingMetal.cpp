/*
 * Hands out 64-byte aligned constant blocks from a ring of shared buffers. A caller starts a
 * layout, reserves sizes, finishes the layout and then writes through addresses and binds;
 * CommitDrawBlock moves on to a copy for the next draw. m_Used is the start of the current block
 * and m_BlockSize its length. Addresses hold until the ring advances, so they must be fetched
 * after the layout is finished.
 */
#include "Runtime/GfxDevice/Metal/ConstantBufferRingMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Rounds up to a multiple of 64: 1 gives 64, 64 stays 64, 65 gives 128.
int32_t Align64(int32_t size) { return (size + 63) & ~63; }
} // namespace

void ConstantBufferRingMetal::Reset()
{
    for (auto& buffer : m_Buffers)
        buffer.reset();
    std::fill(std::begin(m_Stamps), std::end(m_Stamps), 0);
    m_Count = 4;
    m_Current = 0;
    m_Contents = nullptr;
    m_Used = 0;
    ClearLayout();
    m_FramesSinceCheck = 0;
    m_FewestReusable = kMaxEntries;
}

void ConstantBufferRingMetal::ClearLayout()
{
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
}

void ConstantBufferRingMetal::Advance()
{
    const int32_t index = (m_Current + 1) % m_Count;
    m_Current = index;
    const bool empty = !m_Buffers[index];
    if (empty || m_Frames.InFlight(m_Stamps[index]))
    {
        // An empty entry is filled where it is; only a busy one is kept and
        // passed over, or the four empty entries would never be used and
        // the ring would grow every frame.
        if (!empty && m_Count < kMaxEntries)
        {
            // Makes room at index so the busy buffer survives. With 4 entries and index 2 busy,
            // entries 2 and 3 move to 3 and 4, and the new buffer goes in at 2.
            for (int32_t i = m_Count; i > index; --i)
            {
                m_Buffers[i] = std::move(m_Buffers[i - 1]);
                m_Stamps[i] = m_Stamps[i - 1];
            }
            ++m_Count;
        }
        // A replaced entry stays alive in the command buffers that use it.
        m_Buffers[index] = m_Device->newBufferWithLength(kBufferSize, 0);
        char label[32];
        std::snprintf(label, sizeof(label), "ConstBuffer_%i", m_Frames.Counter());
        m_Buffers[index]->setLabel(label);
    }
    m_Stamps[index] = m_Frames.Counter();
    m_Contents = static_cast<uint8_t*>(m_Buffers[index]->contents());
    m_Used = 0;
}

void ConstantBufferRingMetal::StartFrame()
{
    Advance();
    ClearLayout();
}

void ConstantBufferRingMetal::BeginLayout()
{
    // Steps over the previous block, which draws already recorded may still read.
    m_Used += m_BlockSize;
    ClearLayout();
}

void ConstantBufferRingMetal::Reserve(int stage, int size, int bindIndex)
{
    if (stage < 0 || stage >= kStages || bindIndex < 0 || bindIndex >= kBindIndices)
        return;
    m_Offsets[stage][bindIndex] = m_BlockSize;
    m_BlockSize = Align64(m_BlockSize + size);
}

void ConstantBufferRingMetal::FinishLayout()
{
    m_BlockSize = Align64(m_BlockSize);
    // Advancing keeps the offsets and sets m_Used to 0, so the whole block lands at the start of
    // the next buffer.
    if (m_Used + m_BlockSize > kBufferSize)
        Advance();
}

void ConstantBufferRingMetal::Bind(int stage, int bindIndex)
{
    m_Binder.BindBuffer(stage, m_Buffers[m_Current], size_t(m_Used + m_Offsets[stage][bindIndex]), bindIndex);
}

void ConstantBufferRingMetal::CommitDrawBlock()
{
    if (m_BlockSize <= 0)
        return;
    // The next draw starts from this draw's values, in fresh memory.
    metal::Ref<metal::Buffer> keep = m_Buffers[m_Current];
    const uint8_t* source = m_Contents + m_Used;
    // Room is needed for this block and its copy. With a 64-byte block, 524160 used still fits
    // exactly, while 524224 used advances.
    if (m_Used + 2 * m_BlockSize > kBufferSize)
    {
        Advance();
        std::memcpy(m_Contents, source, size_t(m_BlockSize));
        return;
    }
    m_Used += m_BlockSize;
    std::memcpy(m_Contents + m_Used, source, size_t(m_BlockSize));
}

int ConstantBufferRingMetal::NonEmptyCount() const
{
    int n = 0;
    for (int i = 0; i < m_Count; ++i)
        n += m_Buffers[i] ? 1 : 0;
    return n;
}

void ConstantBufferRingMetal::RemoveAfterCurrent()
{
    const int32_t index = (m_Current + 1) % m_Count;
    for (int32_t i = index; i + 1 < m_Count; ++i)
    {
        m_Buffers[i] = std::move(m_Buffers[i + 1]);
        m_Stamps[i] = m_Stamps[i + 1];
    }
    m_Buffers[m_Count - 1].reset();
    m_Stamps[m_Count - 1] = 0;
    --m_Count;
    // When the current entry is the last one, entry 0 is removed and the current one has moved
    // down by one.
    if (index < m_Current)
        --m_Current;
}

void ConstantBufferRingMetal::TrimmingCheck()
{
    int reusable = 0;
    for (int i = 0; i < m_Count; ++i)
        if (m_Buffers[i] && !m_Frames.InFlight(m_Stamps[i]))
            ++reusable;
    m_FewestReusable = std::min(m_FewestReusable, reusable);
    // Counts calls, and UpdateComputeConstantBuffers calls this too, so the window can be shorter
    // than 60 frames.
    if (++m_FramesSinceCheck < 60)
        return;
    if (m_FewestReusable >= 2)
    {
        // Uses the lowest count of the window: 8 spare buffers remove 2, and 2 remove 1.
        const int remove = std::max((m_FewestReusable - 1) / 3, 1);
        for (int i = 0; i < remove && m_Count > 1; ++i)
            RemoveAfterCurrent();
    }
    m_FramesSinceCheck = 0;
    m_FewestReusable = kMaxEntries;
}
