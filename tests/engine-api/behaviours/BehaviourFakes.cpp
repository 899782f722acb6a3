// The recording fakes and the test image of this binary.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine-api/AsyncOperation.h"
#include "engine-api/Input.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Resolution.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "engine-api/Transform.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"
#include "tests/engine-api/behaviours/BehaviourTestClasses.h"

using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;
using engine_api_test::Utf8;

namespace behaviours_test
{
// Answers the engine's internal calls for the behaviour suites without an engine behind them. A
// call arrives through its registered name, is noted as a line of text with its arguments, and is
// answered from a scripted record or with a fixed value. The test fills the script beforehand and
// reads the lines afterwards; both are process-wide and unlocked. InstallFakes has to run before
// each test, since it puts the functions back in place of the real bindings and clears what the
// last test left behind.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

Scripted& Script()
{
    // A single instance serves the whole process, so a change made by a test is seen by the fakes
    // at once and lasts until InstallFakes replaces the contents.
    static Scripted scripted;
    return scripted;
}

std::atomic<uint64_t>& TypeTablesStamp()
{
    // Starts at 1 because a stamp of 0 tells the type cache that there are no tables.
    static std::atomic<uint64_t> stamp{1};
    return stamp;
}

// Puts the separator between lines and not at the ends: "Find a" and "get_root" become "Find a |
// get_root", and an empty record gives an empty string.
std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : " | ") + l;
    return out;
}

namespace
{
// Lets a string literal be a template argument, so one function body can serve many internal calls
// and still note the right name. Each distinct literal yields a separate function with its own
// address.
template <size_t N> struct Name
{
    // N counts the terminating zero of the literal, so the copy is a complete C string.
    constexpr Name(const char (&s)[N]) { std::copy(s, s + N, text); }
    char text[N];
};

// Uses %g, which keeps six significant digits and drops trailing zeros: 1.0f is noted as "1" and
// 0.25f as "0.25". Expected lines in the suites have to follow this form.
std::string F(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}
std::string V(const Vector3& v)
{
    return F(v.x) + " " + F(v.y) + " " + F(v.z);
}
std::string Q(const Quaternion& q)
{
    return F(q.x) + " " + F(q.y) + " " + F(q.z) + " " + F(q.w);
}
std::string ClassOf(script::Object* o)
{
    return engine_api_test::ClassNameOf(o);
}
// The class a System.Type object stands for.
std::string TypeName(script::Object* type)
{
    // A null type gets a visible marker, because a class can't be looked up from it.
    return type != nullptr ? script::ClassGetName(script::ClassFromSystemType(type)) : "<null>";
}
// The fakes call this before they act, so a call that goes on to raise an exception still leaves
// its line.
void Note(std::string line)
{
    Calls().push_back(std::move(line));
}

// ---- Transform ----
template <Name N> void GetV3(script::Object*, Vector3* out)
{
    // The buffer is noted before it is overwritten, so a test can see what the caller passed in; a
    // cleared one appears as "in 0 0 0".
    Note(std::string(N.text) + " in " + V(*out));
    *out = Script().position;
}
template <Name N> void SetV3(script::Object*, Vector3* value)
{
    Note(std::string(N.text) + " " + V(*value));
}
void GetRotation(script::Object*, Quaternion* out)
{
    Note("get_rotation");
    Quaternion q{0, 0, 0, 1};
    // Taking the front of an empty deque is undefined, so the identity set above stays as the
    // answer once the queue has run out. With two rotations queued, the third read gets identity.
    if (!Script().rotations.empty())
    {
        q = Script().rotations.front();
        Script().rotations.pop_front();
    }
    *out = q;
}
void SetRotation(script::Object*, Quaternion* value)
{
    Note("set_rotation " + Q(*value));
}
void GetLocalRotation(script::Object*, Quaternion* out)
{
    Note("get_localRotation");
    *out = Script().localRotation;
}
void SetLocalRotation(script::Object*, Quaternion* value)
{
    Note("set_localRotation " + Q(*value));
}
template <Name N> void GetMatrix(script::Object*, ZazavEngine::Matrix4x4* out)
{
    Note(N.text);
    // The answer is a matrix of zeros, not identity, so anything transformed by it collapses to
    // zero.
    std::memset(out, 0, sizeof *out);
}
template <Name N> void Dir(script::Object*, Vector3* in, Vector3* out)
{
    // Both the input and the untouched output buffer go into the line, as in "TransformPoint 1 0 0
    // out 0 0 0". The answer is the scripted direction whatever the input was, for points as well
    // as directions.
    Note(std::string(N.text) + " " + V(*in) + " out " + V(*out));
    *out = Script().direction;
}
void LookAt(script::Object*, Vector3* target, Vector3* up)
{
    Note("LookAt " + V(*target) + " up " + V(*up));
}
void RotateAround(script::Object*, Vector3* axis, float radians)
{
    // The angle is noted just as it arrives, so any conversion from degrees has to have happened
    // in the caller.
    Note("RotateAroundInternal " + V(*axis) + " " + F(radians));
}
script::Object* GetParent(script::Object*)
{
    Note("get_parentInternal");
    // Shares its answer with the component lookups, so a test that scripts one also changes the
    // other.
    return Script().lookupResult;
}
void SetParentInternal(script::Object*, script::Object* parent)
{
    Note("set_parentInternal " + ClassOf(parent));
}
void SetParent(script::Object*, script::Object* parent, int32_t keep)
{
    // The flag travels as a 32-bit integer and appears as 0 or 1 at the end of the line.
    Note("SetParent " + ClassOf(parent) + " " + std::to_string(keep));
}
script::Object* GetRoot(script::Object*)
{
    Note("get_root");
    return nullptr;
}
int32_t ChildCount(script::Object*)
{
    Note("get_childCount");
    return int32_t(Script().children.size());
}
script::Object* GetChild(script::Object*, int32_t index)
{
    Note("GetChild " + std::to_string(index));
    // Repeats the engine's range check: with three children, 0 to 2 are accepted, while -1 and 3
    // raise. The raise leaves the function, so the vector is not indexed out of range.
    if (index < 0 || index >= int32_t(Script().children.size()))
        script::RaiseArgument("Transform child out of bounds", nullptr);
    return Script().children[size_t(index)];
}
template <Name N> void Plain(script::Object*)
{
    Note(N.text);
}
script::Object* Find(script::Object*, script::String* name)
{
    Note("Find " + Utf8(name));
    // Answers that nothing was found, whatever the name, so callers see the null case.
    return nullptr;
}
int32_t IsChildOf(script::Object*, script::Object*)
{
    Note("IsChildOf");
    return 1;
}
// Not connected to the setter: this still answers 1 after a 0 has been set.
int32_t GetHasChanged(script::Object*)
{
    Note("get_hasChanged");
    return 1;
}
void SetHasChanged(script::Object*, int32_t value)
{
    Note("set_hasChanged " + std::to_string(value));
}

// ---- lookups ----
template <Name N> script::Object* FastPath(script::Object*, script::Object* type, void* end)
{
    // The address passed in is that of the second word of a two-word block. The answer goes into
    // the word before it, so words[-1] is the result and words[0] the word at the address.
    void** words = static_cast<void**>(end);
    // Notes whether the caller cleared both words, which has to be read before the answer is
    // stored in one of them.
    Note(std::string(N.text) + " " + TypeName(type) + " zeroed " + std::to_string(words[-1] == nullptr && words[0] == nullptr));
    words[-1] = Script().lookupResult;
    return nullptr; // the answer is the word before the address
}
template <Name N> script::Object* ByEngineType(script::Object*, const void* type, void* end)
{
    void** words = static_cast<void**>(end);
    // Compares the pointer received with the scripted engine type, which is also what
    // ResolveComponentType hands out. "kept type" therefore means that the caller passed on the
    // resolved pointer.
    Note(std::string(N.text) + (type == Script().engineType ? " kept type" : " other type") + " zeroed " +
         std::to_string(words[-1] == nullptr && words[0] == nullptr));
    words[-1] = Script().lookupResult;
    return nullptr;
}
// Fills the record that the type cache keeps: the engine type, the stamp it was resolved under and
// the address of the live stamp. Comparing the two stamps tells whether the entry is still
// current.
void ResolveComponentType(script::Object* type, void* out)
{
    Note("ResolveComponentType " + TypeName(type));
    auto* resolved = static_cast<engine_api::ComponentTypeCache::Resolved*>(out);
    resolved->engineType = Script().engineType;
    // A test has to switch the tables on; by default the stamp is 0, which stands for no tables.
    resolved->stamp = Script().typeTables ? TypeTablesStamp().load() : 0;
    resolved->stampWord = &TypeTablesStamp();
}
script::Object* ComponentGameObject(script::Object*)
{
    Note("get_gameObject");
    return Script().gameObject;
}
void ComponentsForList(script::Object*, script::Object* type, script::Object* list)
{
    // Notes the class of the list but adds nothing to it, so the list comes back as the caller
    // made it.
    Note("GetComponentsForListInternal " + TypeName(type) + " " + ClassOf(list));
}
script::Object* GameObjectGetComponent(script::Object*, script::Object* type)
{
    return Script().lookupResult;
}
script::Object* InChildren(script::Object*, script::Object* type, int32_t includeInactive)
{
    Note("GetComponentInChildren " + TypeName(type) + " " + std::to_string(includeInactive));
    return Script().lookupResult;
}
script::Object* InParent(script::Object*, script::Object* type)
{
    Note("GetComponentInParent " + TypeName(type));
    return Script().lookupResult;
}
script::Object* ComponentsInternal(script::Object*, script::Object* type, int32_t typed, int32_t recursive,
                                   int32_t inactive, int32_t reverse, script::Object* list)
{
    // The four flags are written without spaces in parameter order: typed and inactive set, the
    // other two clear, gives "1010". The last word tells whether a list was passed, but the answer
    // is the scripted object in both cases.
    Note("GetComponentsInternal " + TypeName(type) + " " + std::to_string(typed) + std::to_string(recursive) + std::to_string(inactive) +
         std::to_string(reverse) + " " + (list != nullptr ? "list" : "null"));
    return Script().lookupResult;
}
script::Object* AddComponentWithType(script::Object*, script::Object* type)
{
    Note("Internal_AddComponentWithType " + TypeName(type));
    return Script().lookupResult;
}
script::Object* CloneSingle(script::Object* source)
{
    Note("Internal_CloneSingle");
    // Hands back the source itself, so a test can check by identity that the wrapper returned the
    // engine's answer. No second object exists, and changes to the clone are changes to the
    // source.
    return source;
}
script::Object* CloneSingleWithParent(script::Object* source, script::Object*, int32_t keep)
{
    Note("Internal_CloneSingleWithParent " + std::to_string(keep));
    return source;
}
script::Object* FindObjectsOfType(script::Object* type)
{
    Note("FindObjectsOfType " + TypeName(type));
    // Has its own script entry, separate from the single-object lookups, because the caller
    // expects an array here. It is null until a test sets it.
    return Script().found;
}

// ---- resources and scenes ----
script::Object* ResourcesLoad(script::String* path, script::Object* type)
{
    // A null type is noted as "<null>" instead of being looked up.
    Note("Load " + Utf8(path) + " " + (type != nullptr ? script::ClassGetName(script::ClassFromSystemType(type)) : "<null>"));
    return Script().lookupResult;
}
script::Object* ResourcesLoadAsync(script::String* path, script::Object* type)
{
    Note("LoadAsync " + Utf8(path) + " " + script::ClassGetName(script::ClassFromSystemType(type)));
    // Creates a real request object carrying the path and type, because code that later asks it
    // for its asset needs both. Nothing is loaded at this point.
    auto* request = script::New<ZazavEngine::ResourceRequest>();
    request->m_Path = path;
    request->m_Type = type;
    return request;
}
script::Object* ResourcesFindAll(script::Object* type)
{
    Note("FindObjectsOfTypeAll " + std::string(script::ClassGetName(script::ClassFromSystemType(type))));
    // Answers with the same array as FindObjectsOfType, so the two can be told apart only by their
    // lines.
    return Script().found;
}
script::Object* BuiltinResource(script::Object* type, script::String* path)
{
    Note("GetBuiltinResource " + std::string(script::ClassGetName(script::ClassFromSystemType(type))) + " " + Utf8(path));
    return Script().lookupResult;
}
void GetActiveScene(int32_t* scene)
{
    // The handle is passed by address, and its value on entry is noted before the scripted one
    // replaces it.
    Note("INTERNAL_CALL_GetActiveScene in " + std::to_string(*scene));
    *scene = Script().sceneHandle;
}
script::Object* LoadSceneInternal(script::String* name, int32_t index, int32_t additive, int32_t sync)
{
    Note("LoadSceneAsyncNameIndexInternal " + Utf8(name) + " " + std::to_string(index) + " " +
         std::to_string(additive) + " " + std::to_string(sync));
    // No operation object is returned, so callers have to cope with null; the name, index and both
    // flags can be read from the line.
    return nullptr;
}
script::String* SceneName(int32_t handle)
{
    Note("GetNameInternal " + std::to_string(handle));
    // Builds the name from the handle, so handle 7 gives "scene7" and a wrong handle shows up in
    // the result.
    return script::StringNew(("scene" + std::to_string(handle)).c_str());
}

// ---- time and screen ----
template <Name N, int Value> float TimeFloat()
{
    Note(N.text);
    // The added half is exact in a float and shows whether the fraction survives the call: a Value
    // of 2 answers 2.5, and a detour through an integer would lose the .5.
    return float(Value) + 0.5f;
}
template <Name N, int Value> int32_t TimeInt()
{
    Note(N.text);
    return Value;
}
float Realtime()
{
    Note("get_realtimeSinceStartup");
    // Scripted, unlike the fixed clock values, so a test can move the time forward between two
    // calls.
    return Script().realtime;
}
void SetTimeScale(float value)
{
    Note("set_timeScale " + F(value));
}
void SetResolution(int32_t w, int32_t h, int32_t full, int32_t rate)
{
    Note("SetResolution " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(full) + " " +
         std::to_string(rate));
}
template <Name N> void SetFlag(int32_t value)
{
    Note(std::string(N.text) + " " + std::to_string(value));
}
script::Object* Resolutions()
{
    Note("get_resolutions");
    // Each call creates a new array of two entries whose contents are left as the runtime
    // initialises them.
    return script::ArrayOf<ZazavEngine::Resolution>::New(2).Get();
}

// ---- input ----
template <Name N> int32_t KeyQuery(int32_t key)
{
    // Noted ahead of the range check, so a refused key appears in the record as well.
    Note(std::string(N.text) + " " + std::to_string(key));
    // Accepts 0 to 569 inclusive. Key 323 alone answers as pressed, so a test can get both results
    // without scripting anything.
    if (key < 0 || key > 569)
        script::RaiseArgument("Invalid KeyCode enum.", nullptr);
    return key == 323 ? 1 : 0;
}
template <Name N> int32_t MouseQuery(int32_t button)
{
    Note(std::string(N.text) + " " + std::to_string(button));
    // Accepts 0 to 6; button 0 answers 1 and the others 0.
    if (button < 0 || button > 6)
        script::RaiseArgument("Invalid mouse button index.", nullptr);
    return button == 0 ? 1 : 0;
}
int32_t TouchCount()
{
    Note("get_touchCount");
    return Script().touchCount;
}
void GetTouch(int32_t index, ZazavEngine::Touch* out)
{
    // Two fields serve as samples for whether the caller cleared the structure, and they are read
    // before being filled in below.
    Note("GetTouch " + std::to_string(index) + " zeroed " + std::to_string(out->fingerId == 0 && out->pressure == 0.0f));
    // The default touch count is 0, so any index raises until a test sets the count.
    if (index < 0 || index >= Script().touchCount)
        script::RaiseArgument("Index out of bounds.", nullptr);
    // The finger id depends on the index, so mixed-up touches can be seen: index 1 gives finger 41
    // at position (1, 2). Fields not assigned here keep what the caller put in them.
    out->fingerId = 40 + index;
    out->position = {float(index), 2.0f};
    out->phase = ZazavEngine::TouchPhase::Moved;
    out->pressure = 1.0f;
    out->azimuthAngle = 0.25f;
}
void MousePosition(Vector3* out)
{
    Note("INTERNAL_get_mousePosition in " + V(*out));
    // Only x and y are written, so z keeps the value it had on entry.
    out->x = 5.0f;
    out->y = 6.0f;
}

// ---- keyboard and application ----
void KeyboardConstruct(script::Object* self, ZazavEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* a,
                       script::String* text, script::String* placeholder)
{
    // The four flags follow the keyboard type without spaces, in the order autocorrection,
    // multiline, secure, alert. Brackets around the placeholder make an empty one visible.
    Note("TouchScreenKeyboard_InternalConstructorHelper " + std::to_string(a->keyboardType) + " " +
         std::to_string(a->autocorrection) + std::to_string(a->multiline) + std::to_string(a->secure) +
         std::to_string(a->alert) + " " + Utf8(text) + " [" + Utf8(placeholder) + "]");
    // Any non-null address marks the keyboard as created; the script's own address is at hand and
    // lives as long as the process.
    static_cast<ZazavEngine::TouchScreenKeyboard*>(self)->m_Ptr = &Script();
}
void KeyboardDestroy(script::Object* self)
{
    Note("Destroy");
    // Cleared before the possible raise below, so the keyboard counts as released even when the
    // destroy call fails.
    static_cast<ZazavEngine::TouchScreenKeyboard*>(self)->m_Ptr = nullptr;
    if (Script().destroyRaises)
        script::RaiseInvalidOperation("destroy failed");
}
void KeyboardSelection(int32_t* start, int32_t* length)
{
    // The incoming values are noted first, because both are replaced by the fixed answer of start
    // 3 and length 4.
    Note("GetSelectionInternal in " + std::to_string(*start) + " " + std::to_string(*length));
    *start = 3;
    *length = 4;
}
int32_t Platform()
{
    // Leaves no line in the record, so reading the platform does not disturb the call sequence a
    // test compares.
    return Script().platform;
}

// ---- MonoBehaviour ----
template <Name N> void MbPlain(script::Object*)
{
    Note(N.text);
}
template <Name N> int32_t MbBool(script::Object*)
{
    Note(N.text);
    // Answers true each time, so a caller that returned a default of false would be noticed.
    return 1;
}
template <Name N> void MbName(script::Object*, script::String* name)
{
    Note(std::string(N.text) + " " + Utf8(name));
}
template <Name N> int32_t MbNameBool(script::Object*, script::String* name)
{
    // Differs from the fake above in returning a value, which the query by name needs and the
    // cancelling calls do not.
    Note(std::string(N.text) + " " + Utf8(name));
    return 1;
}
void MbInvoke(script::Object*, script::String* name, float t)
{
    // The delay is noted after the name, but nothing is scheduled and the named method does not
    // run.
    Note("Invoke " + Utf8(name) + " " + F(t));
}
void MbInvokeRepeating(script::Object*, script::String* name, float t, float r)
{
    Note("InvokeRepeating " + Utf8(name) + " " + F(t) + " " + F(r));
}
script::Object* MbStartAuto(script::Object*, script::Object* routine)
{
    Note("StartCoroutine_Auto_Internal " + ClassOf(routine));
    // No coroutine object is created and the routine is not advanced; its class in the line is the
    // proof that it arrived.
    return nullptr;
}
script::Object* MbStartByName(script::Object*, script::String* name, script::Object* value)
{
    // The start value is noted by its class alone, so two values of the same class give the same
    // line.
    Note("StartCoroutine " + Utf8(name) + " " + ClassOf(value));
    return nullptr;
}
template <Name N> void MbObject(script::Object*, script::Object* routine)
{
    Note(std::string(N.text) + " " + ClassOf(routine));
}
void MbSetGUILayout(script::Object*, int32_t value)
{
    Note("set_useGUILayout " + std::to_string(value));
}

// ---- JSON ----
script::Object* FromJson(script::String* json, script::Object* type)
{
    Note("FromJson " + Utf8(json));
    // Empty text gives null, apart from the scripted answer. Other text is not parsed: the
    // scripted object is returned whatever the text or type says.
    if (script::StringLength(json) == 0)
        return nullptr;
    return Script().lookupResult;
}

// Joined to the method name as adjacent string literals, so the full name exists at compile time.
// It is undefined again after Register.
#define T_ "ZazavEngine.Transform::"
// Ties each full internal call name to a function. The parameter list of a function has to match
// what the caller of that name passes, and the literal given to a template is what appears in the
// record, so changing one changes the expected lines of the suites.
void Register()
{
    using script::AddInternalCall;
    AddInternalCall(T_ "INTERNAL_get_position", &GetV3<"INTERNAL_get_position">);
    AddInternalCall(T_ "INTERNAL_set_position", &SetV3<"INTERNAL_set_position">);
    AddInternalCall(T_ "INTERNAL_get_localPosition", &GetV3<"INTERNAL_get_localPosition">);
    AddInternalCall(T_ "INTERNAL_set_localPosition", &SetV3<"INTERNAL_set_localPosition">);
    AddInternalCall(T_ "INTERNAL_get_localScale", &GetV3<"INTERNAL_get_localScale">);
    AddInternalCall(T_ "INTERNAL_set_localScale", &SetV3<"INTERNAL_set_localScale">);
    AddInternalCall(T_ "INTERNAL_get_lossyScale", &GetV3<"INTERNAL_get_lossyScale">);
    AddInternalCall(T_ "INTERNAL_get_rotation", &GetRotation);
    AddInternalCall(T_ "INTERNAL_set_rotation", &SetRotation);
    AddInternalCall(T_ "INTERNAL_get_localRotation", &GetLocalRotation);
    AddInternalCall(T_ "INTERNAL_set_localRotation", &SetLocalRotation);
    AddInternalCall(T_ "INTERNAL_get_worldToLocalMatrix", &GetMatrix<"INTERNAL_get_worldToLocalMatrix">);
    AddInternalCall(T_ "INTERNAL_get_localToWorldMatrix", &GetMatrix<"INTERNAL_get_localToWorldMatrix">);
    // The noted label is shorter than the registered name here: the INTERNAL_CALL_ prefix is left
    // out.
    AddInternalCall(T_ "INTERNAL_CALL_TransformDirection", &Dir<"TransformDirection">);
    AddInternalCall(T_ "INTERNAL_CALL_InverseTransformDirection", &Dir<"InverseTransformDirection">);
    AddInternalCall(T_ "INTERNAL_CALL_TransformPoint", &Dir<"TransformPoint">);
    AddInternalCall(T_ "INTERNAL_CALL_InverseTransformPoint", &Dir<"InverseTransformPoint">);
    AddInternalCall(T_ "INTERNAL_CALL_LookAt", &LookAt);
    AddInternalCall(T_ "INTERNAL_CALL_RotateAroundInternal", &RotateAround);
    AddInternalCall(T_ "get_parentInternal", &GetParent);
    AddInternalCall(T_ "set_parentInternal", &SetParentInternal);
    AddInternalCall(T_ "SetParent", &SetParent);
    AddInternalCall(T_ "get_root", &GetRoot);
    AddInternalCall(T_ "get_childCount", &ChildCount);
    AddInternalCall(T_ "GetChild", &GetChild);
    AddInternalCall(T_ "DetachChildren", &Plain<"DetachChildren">);
    AddInternalCall(T_ "SetAsFirstSibling", &Plain<"SetAsFirstSibling">);
    AddInternalCall(T_ "SetAsLastSibling", &Plain<"SetAsLastSibling">);
    AddInternalCall(T_ "Find", &Find);
    AddInternalCall(T_ "IsChildOf", &IsChildOf);
    AddInternalCall(T_ "get_hasChanged", &GetHasChanged);
    AddInternalCall(T_ "set_hasChanged", &SetHasChanged);

    AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &FastPath<"Component.GetComponentFastPath">);
    AddInternalCall("ZazavEngine.Component::get_gameObject", &ComponentGameObject);
    AddInternalCall("ZazavEngine.Component::GetComponentsForListInternal", &ComponentsForList);
    // The class is part of the label because Component and GameObject share the method name and
    // the function body; without it their lines would be the same.
    AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath", &FastPath<"GameObject.GetComponentFastPath">);
    AddInternalCall("ZazavEngine.Component::GetComponentFastPathByEngineType",
                    &ByEngineType<"Component.GetComponentFastPathByEngineType">);
    AddInternalCall("ZazavEngine.GameObject::GetComponentFastPathByEngineType",
                    &ByEngineType<"GameObject.GetComponentFastPathByEngineType">);
    AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &ResolveComponentType);
    AddInternalCall("ZazavEngine.GameObject::GetComponent", &GameObjectGetComponent);
    AddInternalCall("ZazavEngine.GameObject::GetComponentInChildren", &InChildren);
    AddInternalCall("ZazavEngine.GameObject::GetComponentInParent", &InParent);
    AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &ComponentsInternal);
    AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType", &AddComponentWithType);
    AddInternalCall("ZazavEngine.Object::Internal_CloneSingle", &CloneSingle);
    AddInternalCall("ZazavEngine.Object::Internal_CloneSingleWithParent", &CloneSingleWithParent);
    AddInternalCall("ZazavEngine.Object::FindObjectsOfType", &FindObjectsOfType);

    AddInternalCall("ZazavEngine.Resources::Load", &ResourcesLoad);
    AddInternalCall("ZazavEngine.Resources::LoadAsync", &ResourcesLoadAsync);
    AddInternalCall("ZazavEngine.Resources::FindObjectsOfTypeAll", &ResourcesFindAll);
    AddInternalCall("ZazavEngine.Resources::GetBuiltinResource", &BuiltinResource);
    AddInternalCall("ZazavEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &GetActiveScene);
    AddInternalCall("ZazavEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadSceneInternal);
    AddInternalCall("ZazavEngine.SceneManagement.Scene::GetNameInternal", &SceneName);

    // Each clock value gets its own number, so a getter bound to the wrong call returns a visibly
    // wrong result: get_time answers 1.5 and get_timeScale 8.5.
    AddInternalCall("ZazavEngine.Time::get_time", &TimeFloat<"get_time", 1>);
    AddInternalCall("ZazavEngine.Time::get_deltaTime", &TimeFloat<"get_deltaTime", 2>);
    AddInternalCall("ZazavEngine.Time::get_fixedTime", &TimeFloat<"get_fixedTime", 3>);
    AddInternalCall("ZazavEngine.Time::get_unscaledTime", &TimeFloat<"get_unscaledTime", 4>);
    AddInternalCall("ZazavEngine.Time::get_unscaledDeltaTime", &TimeFloat<"get_unscaledDeltaTime", 5>);
    AddInternalCall("ZazavEngine.Time::get_fixedDeltaTime", &TimeFloat<"get_fixedDeltaTime", 6>);
    AddInternalCall("ZazavEngine.Time::get_smoothDeltaTime", &TimeFloat<"get_smoothDeltaTime", 7>);
    AddInternalCall("ZazavEngine.Time::get_timeScale", &TimeFloat<"get_timeScale", 8>);
    AddInternalCall("ZazavEngine.Time::set_timeScale", &SetTimeScale);
    AddInternalCall("ZazavEngine.Time::get_frameCount", &TimeInt<"get_frameCount", 9>);
    AddInternalCall("ZazavEngine.Time::get_renderedFrameCount", &TimeInt<"get_renderedFrameCount", 10>);
    AddInternalCall("ZazavEngine.Time::get_realtimeSinceStartup", &Realtime);
    AddInternalCall("ZazavEngine.Screen::SetResolution", &SetResolution);
    AddInternalCall("ZazavEngine.Screen::get_resolutions", &Resolutions);
    AddInternalCall("ZazavEngine.Screen::get_width", &TimeInt<"get_width", 750>);
    AddInternalCall("ZazavEngine.Screen::get_height", &TimeInt<"get_height", 1334>);
    AddInternalCall("ZazavEngine.Screen::get_dpi", &TimeFloat<"get_dpi", 326>);
    // The property name in the template argument is what separates these setters in the record, as
    // they share one body.
    AddInternalCall("ZazavEngine.Screen::set_autorotateToPortrait", &SetFlag<"set_autorotateToPortrait">);
    AddInternalCall("ZazavEngine.Screen::set_autorotateToPortraitUpsideDown", &SetFlag<"set_autorotateToPortraitUpsideDown">);
    AddInternalCall("ZazavEngine.Screen::set_autorotateToLandscapeLeft", &SetFlag<"set_autorotateToLandscapeLeft">);
    AddInternalCall("ZazavEngine.Screen::set_autorotateToLandscapeRight", &SetFlag<"set_autorotateToLandscapeRight">);
    AddInternalCall("ZazavEngine.Screen::set_orientation", &SetFlag<"set_orientation">);
    AddInternalCall("ZazavEngine.Screen::set_sleepTimeout", &SetFlag<"set_sleepTimeout">);

    AddInternalCall("ZazavEngine.Input::GetKeyInt", &KeyQuery<"GetKeyInt">);
    AddInternalCall("ZazavEngine.Input::GetKeyDownInt", &KeyQuery<"GetKeyDownInt">);
    AddInternalCall("ZazavEngine.Input::GetKeyUpInt", &KeyQuery<"GetKeyUpInt">);
    AddInternalCall("ZazavEngine.Input::GetMouseButton", &MouseQuery<"GetMouseButton">);
    AddInternalCall("ZazavEngine.Input::GetMouseButtonDown", &MouseQuery<"GetMouseButtonDown">);
    AddInternalCall("ZazavEngine.Input::GetMouseButtonUp", &MouseQuery<"GetMouseButtonUp">);
    AddInternalCall("ZazavEngine.Input::get_touchCount", &TouchCount);
    AddInternalCall("ZazavEngine.Input::INTERNAL_CALL_GetTouch", &GetTouch);
    AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition", &MousePosition);

    AddInternalCall("ZazavEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", &KeyboardConstruct);
    AddInternalCall("ZazavEngine.TouchScreenKeyboard::Destroy", &KeyboardDestroy);
    AddInternalCall("ZazavEngine.TouchScreenKeyboard::GetSelectionInternal", &KeyboardSelection);
    AddInternalCall("ZazavEngine.Application::get_platform", &Platform);

#define M_ "ZazavEngine.MonoBehaviour::"
    AddInternalCall(M_ "Internal_CancelInvokeAll", &MbPlain<"Internal_CancelInvokeAll">);
    // The forms without a name and those with one are separate internal calls, so the record shows
    // which path a wrapper chose.
    AddInternalCall(M_ "Internal_IsInvokingAll", &MbBool<"Internal_IsInvokingAll">);
    AddInternalCall(M_ "Invoke", &MbInvoke);
    AddInternalCall(M_ "InvokeRepeating", &MbInvokeRepeating);
    AddInternalCall(M_ "CancelInvoke", &MbName<"CancelInvoke">);
    AddInternalCall(M_ "IsInvoking", &MbNameBool<"IsInvoking">);
    AddInternalCall(M_ "StartCoroutine_Auto_Internal", &MbStartAuto);
    AddInternalCall(M_ "StartCoroutine", &MbStartByName);
    AddInternalCall(M_ "StopCoroutine", &MbName<"StopCoroutine">);
    AddInternalCall(M_ "StopCoroutineViaEnumerator_Auto", &MbObject<"StopCoroutineViaEnumerator_Auto">);
    AddInternalCall(M_ "StopCoroutine_Auto", &MbObject<"StopCoroutine_Auto">);
    AddInternalCall(M_ "StopAllCoroutines", &MbPlain<"StopAllCoroutines">);
    AddInternalCall(M_ "get_useGUILayout", &MbBool<"get_useGUILayout">);
    AddInternalCall(M_ "set_useGUILayout", &MbSetGUILayout);
#undef M_

    AddInternalCall("ZazavEngine.JsonUtility::FromJson", &FromJson);
}
#undef T_
} // namespace

// Has to run before BehaviourTest.dll is opened, because the image is known to the runtime only
// through the registrar added here.
void InstallFakes()
{
    static std::once_flag once;
    // Registered once per process, while the internal calls below are registered again for each
    // test.
    std::call_once(once, [] { script::AddImageRegistrar("BehaviourTest.dll", &RegisterBehaviourTestImage); });
    // Again after every start-up, which registers the real bindings anew.
    Register();
    Calls().clear();
    // Assigning a fresh object brings back every default, including an empty rotation queue and
    // null lookups, so no answer carries over from the previous test.
    Script() = Scripted{};
    // Moved forward and not reset, because going back to an earlier number could make a type
    // cached by a previous test look current. The first test runs with a stamp of 2.
    ++TypeTablesStamp();
}
} // namespace behaviours_test
