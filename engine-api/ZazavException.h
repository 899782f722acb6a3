#pragma once

// ZazavEngine.ZazavException: the engine's own exception class, raised by the
// bindings for engine-level misuse and by managed engine classes. Every
// instance its ordinary constructors make (and those the bindings make) has
// the result code 0x80004003.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class ZazavException : public script::Exception
{
public:
    static constexpr int32_t kResult = -2147467261; // 0x80004003
    static constexpr const char* kDefaultMessage = "A ZazavEngine exception was raised.";

    ZazavException() { m_HResult = kResult; }

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The managed constructors.
    void Construct();
    void ConstructMessage(script::String* message);
    void ConstructMessageInner(script::String* message, script::Exception* innerException);

    // A new exception with that message (null: the default one).
    static ZazavException* New(const char* message, script::Exception* innerException = nullptr);
};

void RegisterZazavException(script::ImageBuilder& image);
} // namespace ZazavEngine
