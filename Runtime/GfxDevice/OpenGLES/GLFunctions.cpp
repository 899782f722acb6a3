/*
 * Looks up GL entry points by name, core ones with dlsym and extension ones through EGL, and gives
 * table slots their names.
 */
#include "Runtime/GfxDevice/OpenGLES/GLFunctions.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <mutex>

namespace
{
// Expands the same list as GLFunctionsGLES, so index and slot order match.
const char* const kSlotNames[] = {
#define GLES_FUNC(name, type) #name,
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
};

// Never closed, so pointers resolved from it stay valid.
void* g_Library = nullptr;
std::once_flag g_LibraryOnce;
} // namespace

const char* GetGLFunctionSlotName(int slot)
{
    return slot >= 0 && slot < kGLFunctionSlotCount ? kSlotNames[slot] : nullptr;
}

void* ResolveGLCoreEntryPoint(const char* name)
{
    // The process namespace misses the library when the linker dropped it
    // (--as-needed), so the library is opened by name.
    std::call_once(g_LibraryOnce,
                   []
                   {
                       g_Library = dlopen("libGLESv2.so.2", RTLD_LOCAL | RTLD_LAZY);
                       // Falls back to symbols already loaded globally in the process.
                       if (g_Library == nullptr)
                           g_Library = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
                   });
    return g_Library != nullptr ? dlsym(g_Library, name) : nullptr;
}

void* ResolveGLExtensionEntryPoint(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
