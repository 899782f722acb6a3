/*
 * Registers fake native functions under the names of the engine's internal calls, so a test can
 * drive a wrapper and then compare the exact calls it made. Answers are either constants built
 * into a template instance or values read from Script(), which a test can change between calls.
 * Some setters write to Script() too, so a later getter hands the value back. InstallFakes binds
 * the names first, then empties the log and restores the default answers. Tests compare log lines
 * as whole strings, so changing a fake's text or spacing breaks the expectations written against
 * it.
 */
#include "tests/engine-api/handles/HandleFakes.h"

#include <algorithm>
#include <cstdio>

#include "engine-api/Material.h"
#include "engine-api/SystemInfo.h"

using engine_api_test::Utf8;
using ZazavEngine::Color;

namespace handles_test
{
// The list is a function-local static, built on first use, so fakes in other source files can
// reach it whatever the order of static initialisation. Callers get a reference to the one shared
// list, and nothing here locks it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Shared in the same way as Calls(). InstallFakes assigns new values to this object and does not
// replace it, so a reference taken earlier stays valid and sees the reset.
Scripted& Script()
{
    static Scripted scripted;
    return scripted;
}

std::string F(float v)
{
    // Nine significant digits are enough to tell any two different floats apart: 0.5f prints as
    // "0.5" and 1e30f as "1.00000002e+30". The longest results, such as "-1.17549435e-38", take 15
    // characters, well within the buffer.
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", double(v));
    return b;
}

namespace
{
// Lets a string literal be a template argument. The fakes are registered as plain function
// pointers and cannot capture anything, so the text they log has to be part of the function's
// type. Two different names give two separate functions.
template <size_t N> struct Name
{
    // Not explicit, so a literal converts by itself inside the angle brackets. N counts the
    // terminating zero, which is copied too, so "Find" gives N = 5 and text can be used as a C
    // string.
    constexpr Name(const char (&s)[N]) { std::copy(s, s + N, text); }
    char text[N];
};
void Note(std::string line)
{
    Calls().push_back(std::move(line));
}
// Null is written out as "<null>", which keeps it apart from an empty string, which adds no
// characters to the line.
std::string S(script::String* s)
{
    return s != nullptr ? Utf8(s) : "<null>";
}

// ---- plain queries: one line, a fixed answer ----
template <Name N, int32_t V> int32_t Int()
{
    Note(N.text);
    // V is fixed when the template is instantiated. An answer that a test has to vary must come
    // from Script() instead, as in ColorSpace.
    return V;
}
template <Name N> script::String* Text()
{
    Note(N.text);
    // The answer is the fake's own name, so a test can tell from the returned string which getter
    // was reached.
    return script::StringNew(N.text);
}
template <Name N> int32_t Format(int32_t format)
{
    Note(std::string(N.text) + " " + std::to_string(format));
    // The answer is 1 for whatever format is asked; the number itself is visible only in the log.
    return 1;
}
template <Name N> void SetInt(int32_t value)
{
    Note(std::string(N.text) + " " + std::to_string(value));
}
void SetQuality(int32_t index, int32_t expensive)
{
    Note("SetQualityLevel " + std::to_string(index) + " " + std::to_string(expensive));
}
int32_t RuntimeMemory(ZazavEngine::Object* o)
{
    // Records only whether an object arrived. The pointer is never followed, so the object needs
    // no native state behind it.
    Note(std::string("GetRuntimeMemorySize ") + (o != nullptr ? "object" : "<null>"));
    return 7;
}
template <Name N> uint32_t Unsigned()
{
    Note(N.text);
    // Larger than INT32_MAX (2147483647), so a wrapper that passed the result through a signed
    // 32-bit integer would show up: 4000000000 would become -294967296.
    return 4000000000u;
}

// ---- materials and shaders ----
int32_t PropertyToID(script::String* name)
{
    // Counts conversions separately from the log, so the total survives a test clearing Calls()
    // between steps.
    ++Script().propertyToIDCount;
    Note("PropertyToID " + S(name));
    // The id is ten times the name's length in bytes, so "_Tint" gives 50. Names of equal length
    // share an id; the "PropertyToID" line is what tells them apart.
    return int32_t(Utf8(name).size()) * 10;
}
ZazavEngine::Shader* FindShader(script::String* name)
{
    Note("Find " + S(name));
    return nullptr;
}
int32_t ShaderSupported(script::Object*)
{
    Note("get_isSupported");
    return 1;
}
// Serves creation from a shader and from another material alike, since both take the new object
// and a source. It logs presence only, for example "Internal_CreateWithShader self from".
template <Name N> void Create(script::Object* self, script::Object* from)
{
    Note(std::string(N.text) + (self != nullptr ? " self" : " <null>") + (from != nullptr ? " from" : " <null>"));
}
void SetColor(script::Object*, int32_t id, Color* c)
{
    Note("SetColor " + std::to_string(id) + " " + F(c->r) + " " + F(c->g) + " " + F(c->b) + " " + F(c->a));
    // There is one stored colour for all ids, so a value set under id 50 is also what GetColor
    // returns for id 9.
    Script().storedColor = *c;
}
void GetColor(script::Object*, int32_t id, Color* c)
{
    // Looks at the caller's buffer before overwriting it below. The line ends in "zeroed" only if
    // all four components were 0 on entry, which pins down that the wrapper clears its output
    // colour first. Moving the copy above this test would make the result depend on the stored
    // colour.
    const bool zeroed = c->r == 0 && c->g == 0 && c->b == 0 && c->a == 0;
    Note("GetColor " + std::to_string(id) + (zeroed ? " zeroed" : " dirty"));
    *c = Script().storedColor;
}
void SetTexture(script::Object*, int32_t id, script::Object* t)
{
    Note("SetTexture " + std::to_string(id) + (t != nullptr ? " texture" : " <null>"));
}
script::Object* GetTexture(script::Object*, int32_t id)
{
    Note("GetTexture " + std::to_string(id));
    return nullptr;
}
void SetMatrix(script::Object*, int32_t id, float* m)
{
    // The first and last of the sixteen floats stand for the whole matrix. A matrix with 2 in m00
    // and 5 in m33 logs "2 5", so a wrong start address or a short copy is likely to show.
    Note("SetMatrix " + std::to_string(id) + " " + F(m[0]) + " " + F(m[15]));
}
void SetFloat(script::Object*, int32_t id, float v)
{
    Note("SetFloat " + std::to_string(id) + " " + F(v));
    // One slot for all ids, as with the colour. Tests also write to it directly to feed GetFloat
    // values of their choice.
    Script().storedFloat = v;
}
float GetFloat(script::Object*, int32_t id)
{
    Note("GetFloat " + std::to_string(id));
    return Script().storedFloat;
}
int32_t HasProperty(script::Object*, int32_t id)
{
    Note("HasProperty " + std::to_string(id));
    return 1;
}
// Takes the property name itself and no id, so a call that ends here leaves no "PropertyToID" line
// before it.
template <Name N> void Placement(script::Object*, script::String* name, ZazavEngine::Vector2* v)
{
    Note(std::string(N.text) + " " + S(name) + " " + F(v->x) + " " + F(v->y));
}
// The Self templates are grouped by signature, not by meaning: the object comes first, then at
// most one argument. The object is ignored, so the log does not say which material or texture was
// used.
template <Name N> int32_t SelfInt(script::Object*)
{
    Note(N.text);
    return 3;
}
template <Name N> int32_t SelfIntArg(script::Object*, int32_t v)
{
    Note(std::string(N.text) + " " + std::to_string(v));
    return 1;
}
template <Name N> void SelfSetInt(script::Object*, int32_t v)
{
    Note(std::string(N.text) + " " + std::to_string(v));
}
template <Name N> void SelfText(script::Object*, script::String* s)
{
    Note(std::string(N.text) + " " + S(s));
}
template <Name N> void SelfObject(script::Object*, script::Object* o)
{
    Note(std::string(N.text) + (o != nullptr ? " object" : " <null>"));
}
script::Object* GetShader(script::Object*)
{
    Note("get_shader");
    return nullptr;
}

// ---- meshes ----
int32_t CanAccess(script::Object*)
{
    Note("get_canAccess");
    // Native booleans cross as 32-bit integers here, so the flag is turned into an explicit 1 or
    // 0.
    return Script().canAccess ? 1 : 0;
}
int32_t SubMeshCount(script::Object*)
{
    Note("get_subMeshCount");
    return Script().subMeshCount;
}
template <Name N> void MeshPlain(script::Object*)
{
    Note(N.text);
}
void CantAccessMesh(script::Object*, int32_t channel)
{
    Note("PrintErrorCantAccessMesh " + std::to_string(channel));
}
int32_t HasChannel(script::Object*, int32_t channel)
{
    Note("HasChannel " + std::to_string(channel));
    return Script().hasChannel ? 1 : 0;
}
// Returns no number despite its name: just "array" or "<null>". The element count is a separate
// argument that callers log after it, which lets a test check a null array paired with a count of
// 0.
std::string Count(script::Array* a)
{
    return a != nullptr ? "array" : "<null>";
}
void SetChannel(script::Object*, int32_t channel, int32_t format, int32_t dimension, script::Array* a, int32_t n)
{
    // The order is channel, format, dimension, array, count. Five Color32 values on channel 2 log
    // as "2 2 1 array 5".
    Note("SetArrayForChannelImpl " + std::to_string(channel) + " " + std::to_string(format) + " " +
         std::to_string(dimension) + " " + Count(a) + " " + std::to_string(n));
}
script::Array* GetChannel(script::Object*, int32_t channel, int32_t format, int32_t dimension)
{
    Note("GetAllocArrayFromChannelImpl " + std::to_string(channel) + " " + std::to_string(format) + " " +
         std::to_string(dimension));
    // The element type has to fit what the wrapper casts the result to. Channel 2 in format 2
    // yields Color32, channel 4 yields Vector2, and other combinations fall through to Vector3,
    // which suits positions and normals. The length is 3 in all cases, and the tests expect that
    // number.
    if (channel == 2 && format == 2)
        return script::ArrayOf<ZazavEngine::Color32>::New(3).Get();
    if (channel == 4)
        return script::ArrayOf<ZazavEngine::Vector2>::New(3).Get();
    return script::ArrayOf<ZazavEngine::Vector3>::New(3).Get();
}
script::Array* ExtractList(script::Object* list)
{
    Note(std::string("ExtractArrayFromList") + (list != nullptr ? " list" : " <null>"));
    // The array has eight slots however many items the list holds, like a list's backing store
    // with spare capacity. A wrapper that passed the array's length as the count would log 8 where
    // a two-item list must log 2. A null list gives a null array.
    return list != nullptr ? script::ArrayOf<int32_t>::New(8).Get() : nullptr;
}
template <Name N> script::Array* IndicesOf(script::Object*, int32_t submesh)
{
    Note(std::string(N.text) + " " + std::to_string(submesh));
    // Three indices come back for any submesh, including the -1 that the whole-mesh getter passes.
    // An empty result in a test therefore means the wrapper never got this far.
    return script::ArrayOf<int32_t>::New(3).Get();
}
int32_t SetTriangles(script::Object*, int32_t submesh, script::Array* a, int32_t n, int32_t bounds)
{
    Note("SetTrianglesImpl " + std::to_string(submesh) + " " + Count(a) + " " + std::to_string(n) + " " +
         std::to_string(bounds));
    return 1;
}
int32_t SetIndices(script::Object*, int32_t submesh, int32_t topology, script::Array* a, int32_t n, int32_t bounds)
{
    Note("SetIndicesImpl " + std::to_string(submesh) + " " + std::to_string(topology) + " " + Count(a) + " " +
         std::to_string(n) + " " + std::to_string(bounds));
    return 1;
}

// ---- textures ----
template <Name N> int32_t Size(script::Object*)
{
    Note(N.text);
    // Picks the dimension from the last letter of the logged name: "Internal_GetWidth" ends in 'h'
    // and reads width, "Internal_GetHeight" ends in 't' and reads height. A name registered with
    // this template must keep to that pattern.
    return N.text[std::char_traits<char>::length(N.text) - 1] == 'h' ? Script().width : Script().height;
}
int32_t ColorSpace()
{
    Note("get_activeColorSpace");
    return Script().colorSpace;
}
void Create2D(script::Object*, int32_t w, int32_t h, int32_t format, int32_t mip, int32_t linear, intptr_t handle)
{
    // The handle is logged as a plain decimal number at pointer width, so a null handle appears as
    // 0.
    Note("Texture2D.Internal_Create " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(format) +
         " " + std::to_string(mip) + " " + std::to_string(linear) + " " + std::to_string(handle));
}
// Shared by GetPixels and SetPixels so both log the region in the same order: x, y, width, height,
// mip.
std::string Block(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mip)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
           std::to_string(mip);
}
script::Array* GetPixels(script::Object*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t mip)
{
    Note("GetPixels " + Block(x, y, w, h, mip));
    // The array is sized by the requested region, so a 4 by 2 block returns 8 colours. The mip
    // level is logged but does not shrink the result.
    return script::ArrayOf<Color>::New(w * h).Get();
}
void SetPixels(script::Object*, int32_t x, int32_t y, int32_t w, int32_t h, script::Array*, int32_t mip)
{
    Note("SetPixels " + Block(x, y, w, h, mip));
}
template <Name N> void SelfTwoFlags(script::Object*, int32_t a, int32_t b)
{
    Note(std::string(N.text) + " " + std::to_string(a) + " " + std::to_string(b));
}
script::Object* Temporary(int32_t w, int32_t h, int32_t depth, int32_t format, int32_t rw, int32_t aa)
{
    Note("GetTemporary " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(depth) + " " +
         std::to_string(format) + " " + std::to_string(rw) + " " + std::to_string(aa));
    // Returns null, so tests can check the six arguments but get no texture to work with.
    return nullptr;
}

script::String* AssetText(script::Object*)
{
    Note("TextAsset.get_text");
    // The embedded newline shows whether text with more than one line comes through whole.
    return script::StringNew("line one\nline two");
}

void Register()
{
    using script::AddInternalCall;
// The prefix macros rely on the compiler joining adjacent string literals. Each is undefined right
// after its block, so a short name cannot leak into later code.
#define SI_ "ZazavEngine.SystemInfo::"
    AddInternalCall(SI_ "get_operatingSystem", &Text<"get_operatingSystem">);
    AddInternalCall(SI_ "get_operatingSystemFamily", &Int<"get_operatingSystemFamily", 0>);
    AddInternalCall(SI_ "get_processorFrequency", &Int<"get_processorFrequency", 0>);
    AddInternalCall(SI_ "get_processorCount", &Int<"get_processorCount", 6>);
    AddInternalCall(SI_ "get_systemMemorySize", &Int<"get_systemMemorySize", 2048>);
    AddInternalCall(SI_ "get_graphicsShaderLevel", &Int<"get_graphicsShaderLevel", 35>);
    AddInternalCall(SI_ "get_supportsImageEffects", &Int<"get_supportsImageEffects", 1>);
    AddInternalCall(SI_ "get_supportsComputeShaders", &Int<"get_supportsComputeShaders", 0>);
    AddInternalCall(SI_ "SupportsRenderTextureFormat", &Format<"SupportsRenderTextureFormat">);
    AddInternalCall(SI_ "get_deviceUniqueIdentifier", &Text<"get_deviceUniqueIdentifier">);
    AddInternalCall(SI_ "get_deviceName", &Text<"get_deviceName">);
    AddInternalCall(SI_ "get_deviceModel", &Text<"get_deviceModel">);
    AddInternalCall(SI_ "get_deviceType", &Int<"get_deviceType", 1>);
#undef SI_
    AddInternalCall("ZazavEngine.QualitySettings::GetQualityLevel", &Int<"GetQualityLevel", 2>);
    AddInternalCall("ZazavEngine.QualitySettings::SetQualityLevel", &SetQuality);
    AddInternalCall("ZazavEngine.QualitySettings::get_activeColorSpace", &ColorSpace);
#define P_ "ZazavEngine.Profiling.Profiler::"
    AddInternalCall(P_ "get_supported", &Int<"get_supported", 1>);
    AddInternalCall(P_ "set_enabled", &SetInt<"set_enabled">);
    AddInternalCall(P_ "GetRuntimeMemorySize", &RuntimeMemory);
    AddInternalCall(P_ "GetMonoHeapSize", &Unsigned<"GetMonoHeapSize">);
    AddInternalCall(P_ "GetMonoUsedSize", &Unsigned<"GetMonoUsedSize">);
    AddInternalCall(P_ "GetTotalAllocatedMemory", &Unsigned<"GetTotalAllocatedMemory">);
    AddInternalCall(P_ "GetTotalUnusedReservedMemory", &Unsigned<"GetTotalUnusedReservedMemory">);
    AddInternalCall(P_ "GetTotalReservedMemory", &Unsigned<"GetTotalReservedMemory">);
#undef P_
    AddInternalCall("ZazavEngine.VR.VRSettings::get_enabled", &Int<"VRSettings.get_enabled", 0>);

    // The key is the full type name, "::" and the method name. It is matched as text, so a
    // misspelt key still compiles but leaves the intended call without its fake.
    AddInternalCall("ZazavEngine.Shader::PropertyToID", &PropertyToID);
    AddInternalCall("ZazavEngine.Shader::Find", &FindShader);
    AddInternalCall("ZazavEngine.Shader::get_isSupported", &ShaderSupported);
#define M_ "ZazavEngine.Material::"
    AddInternalCall(M_ "Internal_CreateWithShader", &Create<"Internal_CreateWithShader">);
    AddInternalCall(M_ "Internal_CreateWithMaterial", &Create<"Internal_CreateWithMaterial">);
    AddInternalCall(M_ "get_shader", &GetShader);
    AddInternalCall(M_ "set_shader", &SelfObject<"set_shader">);
    // The key keeps the INTERNAL_CALL_ prefix while the logged line is just "SetColor ...", so
    // expectations in the tests omit it.
    AddInternalCall(M_ "INTERNAL_CALL_SetColor", &SetColor);
    AddInternalCall(M_ "INTERNAL_CALL_GetColor", &GetColor);
    AddInternalCall(M_ "SetTexture", &SetTexture);
    AddInternalCall(M_ "GetTexture", &GetTexture);
    AddInternalCall(M_ "INTERNAL_CALL_SetMatrix", &SetMatrix);
    AddInternalCall(M_ "SetFloat", &SetFloat);
    AddInternalCall(M_ "GetFloat", &GetFloat);
    AddInternalCall(M_ "HasProperty", &HasProperty);
    AddInternalCall(M_ "INTERNAL_CALL_SetTextureOffset", &Placement<"SetTextureOffset">);
    AddInternalCall(M_ "INTERNAL_CALL_SetTextureScale", &Placement<"SetTextureScale">);
    AddInternalCall(M_ "get_passCount", &SelfInt<"get_passCount">);
    AddInternalCall(M_ "SetPass", &SelfIntArg<"SetPass">);
    AddInternalCall(M_ "get_renderQueue", &SelfInt<"get_renderQueue">);
    AddInternalCall(M_ "set_renderQueue", &SelfSetInt<"set_renderQueue">);
    AddInternalCall(M_ "EnableKeyword", &SelfText<"EnableKeyword">);
    AddInternalCall(M_ "DisableKeyword", &SelfText<"DisableKeyword">);
    AddInternalCall(M_ "CopyPropertiesFromMaterial", &SelfObject<"CopyPropertiesFromMaterial">);
#undef M_
#define ME_ "ZazavEngine.Mesh::"
    AddInternalCall(ME_ "get_canAccess", &CanAccess);
    AddInternalCall(ME_ "get_subMeshCount", &SubMeshCount);
    AddInternalCall(ME_ "PrintErrorCantAccessMesh", &CantAccessMesh);
    AddInternalCall(ME_ "PrintErrorCantAccessMeshForIndices", &MeshPlain<"PrintErrorCantAccessMeshForIndices">);
    AddInternalCall(ME_ "PrintErrorBadSubmeshIndexTriangles", &MeshPlain<"PrintErrorBadSubmeshIndexTriangles">);
    AddInternalCall(ME_ "PrintErrorBadSubmeshIndexIndices", &MeshPlain<"PrintErrorBadSubmeshIndexIndices">);
    AddInternalCall(ME_ "HasChannel", &HasChannel);
    AddInternalCall(ME_ "SetArrayForChannelImpl", &SetChannel);
    AddInternalCall(ME_ "GetAllocArrayFromChannelImpl", &GetChannel);
    AddInternalCall(ME_ "ExtractArrayFromList", &ExtractList);
    AddInternalCall(ME_ "GetTrianglesImpl", &IndicesOf<"GetTrianglesImpl">);
    AddInternalCall(ME_ "GetIndicesImpl", &IndicesOf<"GetIndicesImpl">);
    AddInternalCall(ME_ "SetTrianglesImpl", &SetTriangles);
    AddInternalCall(ME_ "SetIndicesImpl", &SetIndices);
#undef ME_
    // The logged name carries the class here because Texture and RenderTexture both have an
    // Internal_GetWidth. Without the prefix the log could not show which one was reached.
    AddInternalCall("ZazavEngine.Texture::Internal_GetWidth", &Size<"Texture.Internal_GetWidth">);
    AddInternalCall("ZazavEngine.Texture::Internal_GetHeight", &Size<"Texture.Internal_GetHeight">);
    AddInternalCall("ZazavEngine.Texture2D::Internal_Create", &Create2D);
    AddInternalCall("ZazavEngine.Texture2D::GetPixels", &GetPixels);
    AddInternalCall("ZazavEngine.Texture2D::SetPixels", &SetPixels);
    AddInternalCall("ZazavEngine.Texture2D::Apply", &SelfTwoFlags<"Texture2D.Apply">);
#define RT_ "ZazavEngine.RenderTexture::"
    // Borrows the mesh template only because the signature matches: one object in, nothing
    // returned.
    AddInternalCall(RT_ "Internal_CreateRenderTexture", &MeshPlain<"Internal_CreateRenderTexture">);
    AddInternalCall(RT_ "Internal_GetWidth", &Size<"RenderTexture.Internal_GetWidth">);
    AddInternalCall(RT_ "Internal_GetHeight", &Size<"RenderTexture.Internal_GetHeight">);
    AddInternalCall(RT_ "Internal_SetWidth", &SelfSetInt<"Internal_SetWidth">);
    AddInternalCall(RT_ "Internal_SetHeight", &SelfSetInt<"Internal_SetHeight">);
    AddInternalCall(RT_ "set_depth", &SelfSetInt<"set_depth">);
    AddInternalCall(RT_ "set_format", &SelfSetInt<"set_format">);
    AddInternalCall(RT_ "Internal_SetSRGBReadWrite", &SelfSetInt<"Internal_SetSRGBReadWrite">);
    AddInternalCall(RT_ "GetTemporary", &Temporary);
#undef RT_
    AddInternalCall("ZazavEngine.TextAsset::get_text", &AssetText);
}
} // namespace

void InstallFakes()
{
    Register();
    RegisterRendererFakes();
    RegisterParticleFakes();
    // Clearing comes after registration, so each test starts from an empty log even if registering
    // were to record something.
    Calls().clear();
    // Puts all scripted answers back to the defaults in the struct, so settings from one test do
    // not carry over. A fixture that wants other values must set them after this call.
    Script() = Scripted{};
}
} // namespace handles_test
