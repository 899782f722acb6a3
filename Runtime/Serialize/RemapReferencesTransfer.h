/*
 * Walks an object's fields through the same Transfer routine the stream backends use, but moves no
 * bytes. Transfer picks a branch at compile time from the field's SerializeTraits kind: structs,
 * maps and arrays recurse, and each reference reached ends in one functor call. Flags travel down
 * this recursion on a fixed stack, so every PushFieldFlags needs its matching PopFieldFlags.
 */
#pragma once

// RemapReferencesTransfer: visits only the object references of a transfer
// routine. Each reference's instance id (0 for null) goes to the functor with
// the field flags in force; with writeBack the answer replaces the reference.

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor();
};

class RemapReferencesTransfer : public TransferBase
{
public:
    // The functor is held by pointer and not owned, so it must outlive this transfer.
    RemapReferencesTransfer(GenerateIDFunctor& functor, bool writeBack, uint32_t flags = 0)
        : TransferBase(flags), m_Functor(&functor), m_WriteBack(writeBack)
    {
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }
    // Together with IsCurrentVersion, this makes a routine treat the live data as up to date, so
    // its branches for older versions are not taken.
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    bool IsWriteBack() const { return m_WriteBack; }
    GenerateIDFunctor& GetFunctor() { return *m_Functor; }
    uint32_t GetCurrentMetaFlags() const { return m_FlagStack[m_Depth]; }

    // Flags given to a field hold for every reference inside it.
    void PushFieldFlags(uint32_t flags)
    {
        // Flags only accumulate on the way down: 0x4 inside a field pushed with 0x1 gives 0x5.
        uint32_t combined = flags | m_FlagStack[m_Depth];
        // Slot 0 is the zero base, so 63 nested pushes get a slot; the 64th and deeper are only
        // counted.
        if (m_Depth + 1 < kMaxDepth)
            m_FlagStack[++m_Depth] = combined;
        else
            ++m_Overflow;
    }
    void PopFieldFlags()
    {
        // Counted pushes are the innermost ones, so they must unwind first; otherwise outer fields
        // would lose their slots too early.
        if (m_Overflow > 0)
            --m_Overflow;
        else if (m_Depth > 0)
            --m_Depth;
    }

    template <class T>
    void TransferRoot(T& data, const char*)
    {
        Transfer(data, "Base");
    }

    template <class T>
    void Transfer(T& data, const char* = nullptr, uint32_t metaFlags = 0)
    {
        // Scalars, strings and scalar proxies match no branch below, so such a field costs
        // nothing.
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kKind == kSerializeReference)
        {
            PushFieldFlags(metaFlags);
            int32_t id = Traits::GetInstanceID(data);
            int32_t result = m_Functor->GenerateInstanceID(id, GetCurrentMetaFlags());
            // Without write-back the functor still sees the id, but its answer is dropped, which
            // suits merely collecting references.
            if (m_WriteBack)
                Traits::SetInstanceID(data, result, *this);
            PopFieldFlags();
        }
        else if constexpr (Traits::kKind == kSerializeArray)
            TransferSTLStyleArray(data, metaFlags);
        else if constexpr (Traits::kKind == kSerializeMap)
        {
            // Keys are constant in the container; references live in values.
            PushFieldFlags(metaFlags);
            for (auto& element : data)
                Transfer(element.second, "second");
            PopFieldFlags();
        }
        else if constexpr (Traits::kKind == kSerializeStruct)
        {
            PushFieldFlags(metaFlags);
            data.Transfer(*this);
            PopFieldFlags();
        }
    }

    template <class T>
    void TransferSTLStyleArray(T& data, uint32_t metaFlags = 0)
    {
        typedef typename SerializeTraits<T>::value_type Element;
        constexpr SerializeKind kind = SerializeTraits<Element>::kKind;
        // Decided from the element type, so an array of plain values is skipped whole, whatever
        // its length.
        if constexpr (kind == kSerializeReference || kind == kSerializeStruct || kind == kSerializeArray ||
                      kind == kSerializeMap)
        {
            PushFieldFlags(metaFlags);
            for (auto& element : data)
                Transfer(element, "data");
            PopFieldFlags();
        }
    }

    // Raw bytes hold no typed references, so there is nothing to visit.
    void TransferTypeless(dynamic_array<uint8_t>&, const char* = nullptr, uint32_t = 0) {}

private:
    enum { kMaxDepth = 64 };
    GenerateIDFunctor* m_Functor;
    bool m_WriteBack;
    uint32_t m_FlagStack[kMaxDepth] = {0};
    int m_Depth = 0;
    int m_Overflow = 0;
};
