/*
 * Fills in the message, inner exception and result code for the managed constructors, and gives
 * native code a one-step way to make such an exception. New goes through the same path as the
 * constructor with an inner exception, so both kinds carry the same fields. Registration places
 * the class under System.Exception, which lets managed handlers for that type catch it.
 */
#include "engine-api/ZazavException.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void ZazavException::Construct()
{
    m_Message = script::StringNew(kDefaultMessage);
    m_HResult = kResult;
}

void ZazavException::ConstructMessage(script::String* message)
{
    // A null message is stored as it is; only Construct and New supply the default text.
    m_Message = message;
    m_HResult = kResult;
}

void ZazavException::ConstructMessageInner(script::String* message, script::Exception* innerException)
{
    m_Message = message;
    m_InnerException = innerException;
    m_HResult = kResult;
}

ZazavException* ZazavException::New(const char* message, script::Exception* innerException)
{
    auto* e = script::New<ZazavException>();
    e->ConstructMessageInner(script::StringNew(message != nullptr ? message : kDefaultMessage), innerException);
    return e;
}

void RegisterZazavException(script::ImageBuilder& image)
{
    // The serialization constructor is left out: the runtime has no
    // serialization info to restore from.
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<ZazavException>("ZazavEngine", "ZazavException")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"))
        .Serializable()
        .Constructor(&ZazavException::Construct)
        .Method(".ctor", &ZazavException::ConstructMessage, kCtor)
        .Method(".ctor", &ZazavException::ConstructMessageInner, kCtor);
}
} // namespace ZazavEngine
