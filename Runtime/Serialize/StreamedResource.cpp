/*
 * Hands a stored byte range to the asynchronous reader, either returning at once or blocking until
 * the command finishes.
 */
#include "Runtime/Serialize/StreamedResource.h"

bool StreamedResource::BeginRead(AsyncReadCommand& command, void* buffer) const
{
    AsyncReadManager* reader = GetAsyncReadManager();
    if (reader == nullptr || !HasData() || buffer == nullptr)
        return false;
    command.path = m_Source;
    command.buffer = buffer;
    command.offset = m_Offset;
    command.length = m_Size;
    command.kind = kAsyncReadKindRead;
    reader->Request(&command);
    return true;
}

bool StreamedResource::Read(void* buffer) const
{
    // The command lives on this stack frame, so the wait must end before the function returns.
    AsyncReadCommand command;
    if (!BeginRead(command, buffer))
        return false;
    GetAsyncReadManager()->WaitForCompletion(&command);
    return command.GetStatus() == kAsyncReadDone;
}
