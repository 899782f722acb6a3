#pragma once

// A serialized reference to a byte range of another file (audio clips keep
// their sample data this way). The bytes are read through the asynchronous
// reader, never while the owning object is read.

#include <cstdint>
#include <string>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialize/TransferBase.h"

struct StreamedResource
{
    std::string m_Source; // path of the file that holds the bytes
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kHideInEditorMask);
        transfer.Transfer(m_Offset, "m_Offset", kHideInEditorMask);
        transfer.Transfer(m_Size, "m_Size", kHideInEditorMask);
    }

    bool HasData() const { return !m_Source.empty() && m_Size != 0; }
    // Issues the read of the whole range into `buffer` (m_Size bytes, kept
    // alive by the caller) through the asynchronous reader; the command
    // tells when it is done. False when there is no reader or no range.
    bool BeginRead(AsyncReadCommand& command, void* buffer) const;
    // Reads the range and waits for it; true when every byte arrived.
    bool Read(void* buffer) const;
};
