#include "engine-api/UnhandledExceptionHandler.h"

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
void UnhandledExceptionHandler::RegisterUECatcher()
{
    if (s_Handler == nullptr)
    {
        script::Class* handlerClass =
            script::ClassFromName(script::GetCorlib(), "System", "UnhandledExceptionEventHandler");
        script::Method* method =
            script::ClassGetMethodFromName(script::ClassOf<UnhandledExceptionHandler>(), "HandleUnhandledException", 2);
        s_Handler = script::DelegateCreate(handlerClass, nullptr, method);
    }
    script::AppDomain::get_CurrentDomain()->add_UnhandledException(s_Handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(script::Object* sender,
                                                         script::UnhandledExceptionEventArgs* args)
{
    if (args == nullptr)
        script::RaiseNullReference("");
    script::Object* thrown = args->get_ExceptionObject();
    if (script::ObjectIsInstance(thrown, script::ClassFromName(script::GetCorlib(), "System", "Exception")))
        PrintException(script::StringNew("Unhandled Exception: "), static_cast<script::Exception*>(thrown));
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(script::String* title, script::Exception* e)
{
    for (; e != nullptr; e = e->get_InnerException())
        Debug::LogException(e);
}

void RegisterUnhandledExceptionHandler(script::ImageBuilder& image)
{
    using U = UnhandledExceptionHandler;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    constexpr uint32_t kPrivateStatic = script::kMethodPrivate | script::kMethodHideBySig | script::kMethodStatic;
    U::s_Handler = nullptr;
    image.Class<UnhandledExceptionHandler>("ZazavEngine", "UnhandledExceptionHandler")
        .Abstract()
        .Sealed()
        .Static("s_Handler", &U::s_Handler, script::kFieldPrivate | script::kFieldStatic)
        .Method("RegisterUECatcher", &U::RegisterUECatcher, kStatic)
        .Method("HandleUnhandledException", &U::HandleUnhandledException, kPrivateStatic)
        .Method("PrintException", &U::PrintException, kPrivateStatic)
        .Method("NativeUnhandledExceptionHandler", &U::NativeUnhandledExceptionHandler, kPrivateStatic);
}
} // namespace ZazavEngine
