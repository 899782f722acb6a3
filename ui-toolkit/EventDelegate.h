#pragma once
// The toolkit's serializable callback: a script component and the name of
// one of its parameterless methods, bound by name at first use, or a raw
// callback bound in code. Components keep lists of them (click, change,
// finished lists) and fire a whole list at once. A name the target lacks
// makes the entry invalid with one warning; the rest of its list still runs.
#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ClassBuilder;
class ImageBuilder;
} // namespace script

namespace zz::ui
{
class EventDelegate;
using DelegateList = script::List<EventDelegate*>;

class EventDelegate final : public script::Object
{
public:
    static constexpr const char* kHashSeed = "EventDelegate";
    static constexpr const char* kMissingListWarning = "Attempting to add a callback to a list that's null";

    ZazavEngine::MonoBehaviour* mTarget = nullptr;
    script::String* mMethodName = nullptr;
    bool oneShot = false;
    script::Delegate* mCachedCallback = nullptr;
    bool mRawDelegate = false;
    script::Delegate*& cachedCallback() { return mCachedCallback; }
    bool& rawCallback() { return mRawDelegate; }
    // The method name was not found on the target: warned once, invalid
    // until the target or the name changes.
    bool mUnbound = false;

    // The delegate class "EventDelegate/Callback" (no arguments, no result).
    static inline script::Class* s_CallbackClass = nullptr;
    static script::Delegate* NewCallback(void (*function)());
    static script::Delegate* NewCallback(script::Object* target, const char* methodName);

    static EventDelegate* New(script::Delegate* callback);
    static EventDelegate* New(ZazavEngine::MonoBehaviour* target, script::String* methodName);

    void Set(script::Delegate* callback);
    void Set(ZazavEngine::MonoBehaviour* target, script::String* methodName);
    ZazavEngine::MonoBehaviour* get_target() const { return mTarget; }
    void set_target(ZazavEngine::MonoBehaviour* value);
    script::String* get_methodName() const { return mMethodName; }
    void set_methodName(script::String* value);
    bool get_isValid();
    bool get_isEnabled();
    script::Delegate* Get();
    bool Execute();
    void Clear();

    bool Equals(script::Object* other) override;
    int32_t GetHashCode() override;
    script::String* ToString() override;

    // Class-wide list operations; a null list is ignored, except by the
    // adders, which warn.
    static void Execute(DelegateList* list);
    static bool IsValid(DelegateList* list);
    static void Set(DelegateList* list, script::Delegate* callback);
    static void Add(DelegateList* list, script::Delegate* callback, bool oneShot = false);
    static void Add(DelegateList* list, EventDelegate* entry, bool oneShot = false);
    static bool Remove(DelegateList* list, script::Delegate* callback);

    static void Register(script::ImageBuilder& image);

private:
    bool HasMethodName() const;
};
} // namespace zz::ui
