#pragma once

// The OpenGL ES entry-point table. Every GL call of the device goes through
// one of these slots; a slot whose function the driver lacks stays null.

// clang-format off
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
// clang-format on

// Desktop-only functions the table keeps slots for.
typedef void(GL_APIENTRYP PFNGLDRAWBUFFERZZPROC)(GLenum buf);
typedef void(GL_APIENTRYP PFNGLPOLYGONMODEZZPROC)(GLenum face, GLenum mode);
typedef void(GL_APIENTRYP PFNGLCLEARDEPTHZZPROC)(double depth);

#ifndef GL_LINE
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#endif
#ifndef GL_TEXTURE_LOD_BIAS
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif
#ifndef GL_LINE_SMOOTH
#define GL_LINE_SMOOTH 0x0B20
#endif
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif
#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F
#endif
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#ifndef GL_STEREO
#define GL_STEREO 0x0C33
#endif
#ifndef GL_SCALED_RESOLVE_FASTEST_EXT
#define GL_SCALED_RESOLVE_FASTEST_EXT 0x90BA
#endif
#ifndef GL_VIRTUAL_PAGE_SIZE_X_ARB
#define GL_VIRTUAL_PAGE_SIZE_X_ARB 0x9195
#define GL_VIRTUAL_PAGE_SIZE_Y_ARB 0x9196
#define GL_TEXTURE_SPARSE_ARB 0x91A6
#define GL_NUM_SPARSE_LEVELS_ARB 0x91AA
#endif
#ifndef GL_DEPTH_COMPONENT16_NONLINEAR_NV
#define GL_DEPTH_COMPONENT16_NONLINEAR_NV 0x8E2C
#endif
#ifndef GL_COVERAGE_COMPONENT4_NV
#define GL_COVERAGE_COMPONENT4_NV 0x8ED1
#endif

struct GLFunctionsGLES
{
#define GLES_FUNC(name, type) type name = nullptr;
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
};

// Slot count, and the slots as an array of untyped pointers (for tools that
// walk every slot, such as call tracers).
enum : int
{
    kGLFunctionSlotCount = 0
#define GLES_FUNC(name, type) +1
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
};
static_assert(sizeof(GLFunctionsGLES) == kGLFunctionSlotCount * sizeof(void*), "one pointer per slot");
const char* GetGLFunctionSlotName(int slot);

// Looks a core entry point up in the OpenGL ES library (opened once).
void* ResolveGLCoreEntryPoint(const char* name);
// Looks an extension entry point up through EGL; only meaningful for names
// of extensions the context lists (EGL answers any name).
void* ResolveGLExtensionEntryPoint(const char* name);
