/*
 * Turns a path or a name into a transform, then into the component on it, and reports a miss as
 * loudly as the chosen entry point asks. The path lookups share one pair of steps, the child first
 * and its component second, so a caller can tell from the message which of the two failed. The
 * searches by name walk child indices instead and return null without any message. The activation
 * helpers differ mainly in whether a null object raises or is ignored, and in whether the toolkit
 * hook is used. The hooks are the only state, one set for the whole program, and each is tested at
 * the moment of the call.
 */
#pragma once
// The game's ways into its scenes and prefabs: a component at a child path,
// a named child carrying a component (children, depth first, or up through
// the ancestors), the nearest parent carrying one, a prefab cloned in place,
// and objects and behaviours switched on, off, shown or hidden. Stateless;
// missing children and components are told through the log (and the crash
// report's breadcrumb log) and a null result, never raised. A null root,
// component or object where it is used raises the null-reference error.
// Main thread only.
//
// Sections: texts and hooks; component at a path; named searches; cloning
// and activation.
#include <functional>
#include <string>
#include <type_traits>

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{

// ---- Texts and hooks.

struct ComponentLookupTexts
{
    // Joins a root's name and the path when the child itself is not found, as in "Panel /
    // Body/Icon".
    static constexpr const char* kPathSeparator = " / ";
    // The two parts surround the class name: "No component X at path Body/Icon". This text means
    // that the child was found but lacks the component.
    static constexpr const char* kMissingComponentA = "No component ";
    static constexpr const char* kMissingComponentB = " at path ";
    static constexpr const char* kErrorA = "Component of type ";
    static constexpr const char* kErrorB = " is missing on the child at ";
    static constexpr const char* kErrorC = "";
};

// Where the helpers' breadcrumbs and side effects go: the crash report's
// log, the UI toolkit's recursive activation and the audio manager. Unset
// hooks keep the crumb nowhere, activate plainly and play nothing.
struct LookupHooks
{
    static inline std::function<void(const std::string&)> crashLog;
    static inline std::function<void(ZazavEngine::GameObject*, bool)> setActiveRecursive;
    static inline std::function<void(const std::string&)> playSound;

    static void CrashLog(const std::string& line)
    {
        // Calling an empty std::function throws, so an unset hook has to be tested first.
        if (crashLog)
            crashLog(line);
    }
};

namespace lookup_detail
{
// Converts each UTF-16 unit to one, two or three bytes; a null string gives an empty one. U+00E9,
// for example, takes the middle branch: 0xC0 | 3 and 0x80 | 0x29, which is C3 A9. Names must be in
// this form before they can be compared with the std::string names that callers pass.
inline std::string Utf8(script::String* s)
{
    std::string out;
    int32_t n = s != nullptr ? script::StringLength(s) : 0;
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        char32_t u = c[i];
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
            out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 0x3F));
        else
            out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}
inline std::string NameOf(ZazavEngine::Object* o)
{
    return Utf8(o->get_name());
}
// Raises the script runtime's null-reference error in place of a native null access. It is a plain
// pointer test, unlike Missing, and hands the pointer back so that it can wrap the start of a call
// chain.
template <class P> P* Need(P* p)
{
    if (p == nullptr)
        script::RaiseNullReference(nullptr);
    return p;
}
// Leaves the decision to the engine's own conversion to bool instead of comparing the pointer.
// Results of engine lookups go through this before use, and the helpers below turn a missing one
// into a plain nullptr so that their callers can use an ordinary test.
inline bool Missing(ZazavEngine::Object* o)
{
    return !ZazavEngine::Object::op_Implicit(o);
}
inline ZazavEngine::Transform* FindChild(ZazavEngine::Transform* root, const std::string& path)
{
    ZazavEngine::Transform* t = Need(root)->Find(script::StringNew(path.c_str()));
    return Missing(t) ? nullptr : t;
}
inline void Warn(const std::string& text, ZazavEngine::Object* context)
{
    ZazavEngine::Debug::LogWarning(script::StringNew(text.c_str()), context);
}
template <class T> std::string TypeName()
{
    // Takes the name from the script runtime's class, so messages show the script class and not a
    // C++ type name.
    return script::ClassGetName(script::ClassOf<T>());
}
template <class T> T* Own(ZazavEngine::Component* c)
{
    T* found = Need(c)->template GetComponent<T>();
    return Missing(found) ? nullptr : found;
}
template <class T> T* OwnOf(ZazavEngine::GameObject* go)
{
    T* found = Need(go)->template GetComponent<T>();
    return Missing(found) ? nullptr : found;
}
} // namespace lookup_detail

struct TransformUtil
{
    // ---- Component at a path.

    template <class T> static T* FindComponent(ZazavEngine::Transform* root, const std::string& path, bool quiet)
    {
        using namespace lookup_detail;
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        if (child == nullptr)
        {
            if (!quiet)
            {
                // The root can be named here because the child lookup has already raised for a
                // null one.
                std::string text = NameOf(root) + ComponentLookupTexts::kPathSeparator + path;
                Warn(text, root);
                LookupHooks::CrashLog(text);
            }
            return nullptr;
        }
        T* found = Own<T>(child);
        if (found == nullptr && !quiet)
        {
            std::string text = ComponentLookupTexts::kMissingComponentA + TypeName<T>() +
                               ComponentLookupTexts::kMissingComponentB + path;
            Warn(text, child);
            LookupHooks::CrashLog(text);
        }
        return found;
    }
    template <class T> static T* FindComponentOf(ZazavEngine::Component* c, const std::string& path)
    {
        return FindComponent<T>(lookup_detail::Need(c)->get_transform(), path, false);
    }
    template <class T> static T* FindComponentOfQuiet(ZazavEngine::Component* c, const std::string& path, bool quiet)
    {
        return FindComponent<T>(lookup_detail::Need(c)->get_transform(), path, quiet);
    }
    // Silent for both misses, for callers to whom absence is a normal answer. A null root still
    // raises.
    template <class T> static T* TryFindComponent(ZazavEngine::Transform* root, const std::string& path)
    {
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        return child != nullptr ? lookup_detail::Own<T>(child) : nullptr;
    }
    template <class T> static T* FindComponentOrError(ZazavEngine::Transform* root, const std::string& path)
    {
        using namespace lookup_detail;
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        // An absent child returns null without a message; only a child that exists but lacks the
        // component is logged as an error. The crash log is not written in either case.
        if (child == nullptr)
            return nullptr;
        T* found = Own<T>(child);
        if (found == nullptr)
        {
            std::string text = std::string(ComponentLookupTexts::kErrorA) + TypeName<T>() +
                               ComponentLookupTexts::kErrorB + path + ComponentLookupTexts::kErrorC;
            ZazavEngine::Debug::LogError(script::StringNew(text.c_str()), root);
        }
        return found;
    }
    // Adds the component only when the child exists without one, so a second call with the same
    // path finds the first call's component. The child itself is not created: its absence gives a
    // warning and null.
    template <class T> static T* FindOrAddComponent(ZazavEngine::Transform* root, const std::string& path)
    {
        using namespace lookup_detail;
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        if (child == nullptr)
        {
            Warn(NameOf(root) + ComponentLookupTexts::kPathSeparator + path, root);
            return nullptr;
        }
        if (T* found = Own<T>(child))
            return found;
        return child->get_gameObject()->template AddComponent<T>();
    }
    static ZazavEngine::Transform* FindChild(ZazavEngine::Transform* root, const std::string& path)
    {
        using namespace lookup_detail;
        // The qualifier is required. Inside this struct the bare name means this very method,
        // which would then call itself without end.
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        if (child == nullptr)
            Warn(NameOf(root) + ComponentLookupTexts::kPathSeparator + path, root);
        return child;
    }
    static ZazavEngine::GameObject* FindGameObject(ZazavEngine::Transform* root, const std::string& path)
    {
        ZazavEngine::Transform* child = lookup_detail::FindChild(root, path);
        return child != nullptr ? child->get_gameObject() : nullptr;
    }

    // ---- Named searches (exact, case-sensitive names; by child index).

    template <class T> static T* FindChildComponent(ZazavEngine::Transform* t, const std::string& name)
    {
        using namespace lookup_detail;
        int32_t n = Need(t)->get_childCount();
        for (int32_t i = 0; i < n; ++i)
        {
            ZazavEngine::Transform* child = t->GetChild(i);
            // A child of the right name but without the component does not end the search, so a
            // later sibling with the same name can still match.
            if (Missing(child) || NameOf(child) != name)
                continue;
            if (T* found = Own<T>(child))
                return found;
        }
        return nullptr;
    }
    // Each child is tested before its own descendants, and its whole subtree is finished before
    // the next sibling. A deep match under child 0 therefore wins over a direct match at child 1.
    // The starting transform itself is not tested.
    template <class T> static T* FindDescendantComponent(ZazavEngine::Transform* t, const std::string& name)
    {
        using namespace lookup_detail;
        int32_t n = Need(t)->get_childCount();
        for (int32_t i = 0; i < n; ++i)
        {
            ZazavEngine::Transform* child = t->GetChild(i);
            if (Missing(child))
                continue;
            if (NameOf(child) == name)
                if (T* found = Own<T>(child))
                    return found;
            // Also reached when the name matched but the component was absent, so the search goes
            // on below such a child.
            if (T* deeper = FindDescendantComponent<T>(child, name))
                return deeper;
        }
        return nullptr;
    }
    // Looks through the direct children of the starting transform, then those of its parent, and
    // so on up to the top. From the second level on this covers the start's siblings and the start
    // itself. The topmost transform is searched under but not tested, since it is nobody's child
    // here.
    template <class T> static T* FindComponentAround(ZazavEngine::Transform* t, const std::string& name)
    {
        for (ZazavEngine::Transform* level = lookup_detail::Need(t); !lookup_detail::Missing(level);
             level = level->get_parent())
        {
            int32_t n = level->get_childCount();
            for (int32_t i = 0; i < n; ++i)
            {
                ZazavEngine::Transform* child = level->GetChild(i);
                if (lookup_detail::Missing(child) || lookup_detail::NameOf(child) != name)
                    continue;
                if (T* found = lookup_detail::Own<T>(child))
                    return engine_api::CastTo<T>(found);
            }
        }
        return nullptr;
    }
};

struct GameObjectUtil
{
    static constexpr float kHiddenY = -1999.0f;

    // The search begins at the object itself, so its own component wins over a parent's. A null
    // object gives null instead of raising.
    template <class T> static T* FindComponentInParents(ZazavEngine::GameObject* go)
    {
        while (!lookup_detail::Missing(go))
        {
            if (T* found = lookup_detail::OwnOf<T>(go))
                return found;
            ZazavEngine::Transform* parent = go->get_transform()->get_parent();
            go = lookup_detail::Missing(parent) ? nullptr : parent->get_gameObject();
        }
        return nullptr;
    }

    // ---- Cloning and activation.

    // A clone at the prefab's local pose, under the given parent or beside
    // the prefab, with the prefab's own active flag.
    template <class T> static T* InstantiateCopy(T* prefab, const std::string* name, ZazavEngine::Transform* parent)
    {
        using namespace lookup_detail;
        Need(prefab);
        // The origin and identity rotation are placeholders; the prefab's local pose replaces them
        // below.
        T* clone = engine_api::CastTo<T>(
            ZazavEngine::Object::Instantiate(prefab, ZazavEngine::Vector3{0, 0, 0}, ZazavEngine::Quaternion{0, 0, 0, 1}));
        ZazavEngine::GameObject* source = prefab->get_gameObject();
        ZazavEngine::GameObject* copy = Need(clone)->get_gameObject();
        // Copies the object's own flag and not its state in the hierarchy, so a prefab under an
        // inactive parent does not make the clone inactive.
        copy->SetActive(source->get_activeSelf());
        ZazavEngine::Transform* from = prefab->get_transform();
        ZazavEngine::Transform* to = clone->get_transform();
        ZazavEngine::Transform* newParent = Missing(parent) ? from->get_parent() : parent;
        // The parent is set before the local rotation, scale and position. Those are relative to
        // the parent, and writing them last means that nothing the reparenting does to them
        // remains. With neither a given parent nor one on the prefab, the clone gets a null
        // parent.
        to->set_parent(Missing(newParent) ? nullptr : newParent);
        to->set_localRotation(from->get_localRotation());
        to->set_localScale(from->get_localScale());
        to->set_localPosition(from->get_localPosition());
        // A null name leaves the clone with the name that instantiation gave it.
        if (name != nullptr)
            copy->set_name(script::StringNew(name->c_str()));
        return clone;
    }
    static constexpr const char* kNoChildWarning = "GameObjectUtil.FindChildObject: no child at ";
    // The object of the child at the path, or null with a warning.
    static ZazavEngine::GameObject* FindChildObject(ZazavEngine::Transform* t, const char* path)
    {
        // A missing starting transform is treated like a missing child: it ends in the same
        // warning, with no context object, and does not raise.
        ZazavEngine::Transform* child = lookup_detail::Missing(t) ? nullptr : t->Find(script::StringNew(path));
        if (!lookup_detail::Missing(child))
            return child->get_gameObject();
        ZazavEngine::Debug::LogWarning(script::StringNew((std::string(kNoChildWarning) + path).c_str()),
                                       lookup_detail::Missing(t) ? nullptr : t);
        return nullptr;
    }
    // The toolkit's activation (children follow); nothing for a null object.
    static void SetActiveSafe(ZazavEngine::GameObject* go, bool on)
    {
        if (lookup_detail::Missing(go))
            return;
        if (LookupHooks::setActiveRecursive)
            LookupHooks::setActiveRecursive(go, on);
        else
            go->SetActive(on);
    }
    static bool IsActive(ZazavEngine::GameObject* go)
    {
        // True only if the object's ancestors are active too; a missing object counts as inactive.
        return !lookup_detail::Missing(go) && go->get_activeInHierarchy();
    }
    // Strict counterpart of SetActiveSafe: a null argument raises, and the toolkit hook is
    // bypassed.
    static void SetActive(ZazavEngine::Component* c, bool on) { lookup_detail::Need(c)->get_gameObject()->SetActive(on); }
    static void SetActive(ZazavEngine::GameObject* go, bool on) { lookup_detail::Need(go)->SetActive(on); }
    template <class T> static void SetBehavioursEnabled(ZazavEngine::GameObject* go, bool enabled)
    {
        ZazavEngine::Transform* t = lookup_detail::Need(go)->get_transform();
        // Only arrays of behaviours are kept. Its own components, then those
        // at and below it: an own one is set twice, with the same value.
        if constexpr (std::is_base_of_v<ZazavEngine::Behaviour, T>)
        {
            // Null entries are skipped. For a T that is not a behaviour this block is compiled
            // out, and the call only checks its object for null.
            for (script::ArrayOf<T*> list : {t->template GetComponents<T>(), t->template GetComponentsInChildren<T>()})
                for (int32_t i = 0; i < list.Length(); ++i)
                    if (T* b = list[i])
                        static_cast<ZazavEngine::Behaviour*>(b)->set_enabled(enabled);
        }
    }
    static void SetActiveRecursive(ZazavEngine::Component* c, bool on)
    {
        // Tested before the game object is read, so a missing component is ignored and not raised.
        if (lookup_detail::Missing(c))
            return;
        ZazavEngine::GameObject* go = c->get_gameObject();
        if (LookupHooks::setActiveRecursive)
            LookupHooks::setActiveRecursive(go, on);
        else
            go->SetActive(on);
    }
    // Switches the direct children only; the flag of the transform's own object is left as it was.
    static void SetChildrenActive(ZazavEngine::Transform* t, bool on)
    {
        int32_t n = lookup_detail::Need(t)->get_childCount();
        for (int32_t i = 0; i < n; ++i)
            t->GetChild(i)->get_gameObject()->SetActive(on);
    }
    // Hidden objects move out of view rather than deactivate.
    static void Show(ZazavEngine::Transform* t, bool shown)
    {
        // Overwrites the whole local position. Showing puts the transform at its parent's origin,
        // not where it stood before, so this suits objects whose resting local position is zero.
        // The active flag stays untouched.
        lookup_detail::Need(t)->set_localPosition(ZazavEngine::Vector3{0, shown ? 0.0f : kHiddenY, 0});
    }
    static void Show(ZazavEngine::Component* c, bool shown) { Show(lookup_detail::Need(c)->get_transform(), shown); }
    static void Show(ZazavEngine::GameObject* go, bool shown) { Show(lookup_detail::Need(go)->get_transform(), shown); }
    // Not looping, unattached, volume 1, pitch 1.
    static void PlaySound(const std::string& name)
    {
        if (LookupHooks::playSound)
            LookupHooks::playSound(name);
    }
};

// Free-function form of the strict call, so a null component raises here as well.
inline void SetComponentObjectActive(ZazavEngine::Component* c, bool on)
{
    GameObjectUtil::SetActive(c, on);
}

} // namespace zz::game
