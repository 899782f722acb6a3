#pragma once

// The muscle clip a clip owns: its block, the arena the block and its arrays
// live in, and the stored size that pre-sizes the arena. Transferred as the
// pair "m_MuscleClipSize", "m_MuscleClip"; a clip without a block gets a
// default one on its first transfer, reading or writing.

#include <cstdint>
#include <new>

#include "Runtime/AnimationData/MuscleClip.h"

class ClipMuscle
{
public:
    ClipMuscle() = default;
    ~ClipMuscle() = default; // the arena releases the block with everything in it
    ClipMuscle(const ClipMuscle&) = delete;
    ClipMuscle& operator=(const ClipMuscle&) = delete;

    zuzuvoz::ClipMuscleConstant* Get() const { return m_Constant; }
    uint32_t GetStoredSize() const { return m_Size; }
    void SetStoredSize(uint32_t size) { m_Size = size; }
    zuzuvoz::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // The default block, made once in the arena (writers fill it in).
    zuzuvoz::ClipMuscleConstant* Create()
    {
        if (m_Constant == nullptr)
            if (void* memory = m_Allocator.Allocate(sizeof(zuzuvoz::ClipMuscleConstant), 16))
                m_Constant = new (memory) zuzuvoz::ClipMuscleConstant();
        if (m_Size == 0)
            m_Size = 1;
        return m_Constant;
    }
    // Drops the block and its arrays.
    void Reset()
    {
        m_Constant = nullptr;
        m_Allocator.Release();
    }

    template <class TF> void Transfer(TF& t);

private:
    template <class TF> void Reserve(TF& t);

    uint32_t m_Size = 0;
    zuzuvoz::ClipMuscleConstant* m_Constant = nullptr;
    zuzuvoz::memory::ChainedAllocator m_Allocator{zuzuvoz::memory::ChainedAllocator::kDefaultBlockSize};
};

// The stored size only sizes the arena: one larger than the data left could
// ever fill (in memory a block takes at most a few times its stream bytes)
// is ignored rather than reserved.
template <class TF> void ClipMuscle::Reserve(TF& t)
{
    uint64_t remaining = 0;
    if constexpr (zuzuvoz::kIsStreamReadTransfer<TF>)
        remaining = t.GetCachedReader().RemainingBytes();
    else if constexpr (zuzuvoz::kIsConvertingTransfer<TF>)
    {
        const uint64_t at = t.GetCurrentPosition(), limit = t.GetCachedReader().GetMaxPosition();
        remaining = at < limit ? limit - at : 0;
    }
    else
        remaining = uint64_t(m_Size);
    const uint64_t bound = remaining * 4 + sizeof(zuzuvoz::ClipMuscleConstant) + 4096;
    if (m_Size != 0 && uint64_t(m_Size) <= bound)
        m_Allocator.Reserve(m_Size);
}

template <class TF> void ClipMuscle::Transfer(TF& t)
{
    void* previous = t.GetUserData();
    zuzuvoz::SetTransferAllocator(t, &m_Allocator);
    t.Transfer(m_Size, "m_MuscleClipSize");
    if constexpr (!zuzuvoz::kIsRemapTransfer<TF>) // the block holds no references
    {
        if constexpr (zuzuvoz::kIsTypeTreeTransfer<TF>)
        {
            zuzuvoz::ClipMuscleConstant local;
            zuzuvoz::TransferBlockField(t, local, "m_MuscleClip");
        }
        else
        {
            if (m_Constant == nullptr)
            {
                Reserve(t);
                void* memory = m_Allocator.Allocate(sizeof(zuzuvoz::ClipMuscleConstant), 16);
                if (memory != nullptr)
                    m_Constant = new (memory) zuzuvoz::ClipMuscleConstant();
            }
            if (m_Constant != nullptr)
                zuzuvoz::TransferBlockField(t, *m_Constant, "m_MuscleClip");
            else
                zuzuvoz::RefuseStoredData(t);
            // A refused block is not kept half read: the clip goes without
            // one, so nothing samples counts or indices its checks refused.
            if (zuzuvoz::StoredDataRefused(t))
            {
                Reset();
                m_Size = 0;
            }
        }
    }
    t.SetUserData(previous);
}
