/*
 * Decides which components may join or leave a game object, and creates the ones that may. Text
 * rules are resolved once into tables indexed by persistent type id, and both the admission and
 * the removal check read them. Adding runs in two phases: a recursive check collects the requested
 * component and its missing requirements in a list, then each entry of that list is created and
 * attached in order. A new transform is finally reconciled with one already present, so that the
 * object keeps a single one. Failures travel as a false or null result with the reason in an
 * optional error string.
 */
#include "Runtime/Player/ComponentRequirement.h"

#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Player/PrimitiveCreation.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Sections: rule tables - helpers - admission check - creation - game
// objects with components - removal - transform reconciliation.

// ---------------------------------------------------------------------------
// Rule tables

namespace
{
// One row of a rule table, by class name; AddRule turns both names into persistent ids. A row with
// a name the type registry doesn't know is skipped without a message.
struct ClassRule
{
    const char* className;
    const char* target;
};

// Registration order is the order missing requirements are added in.
const ClassRule kRequiredRules[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"Rigidbody", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"Joint2D", "Transform"},
    {"Joint2D", "Rigidbody2D"},
    {"ConstantForce2D", "Rigidbody2D"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Canvas", "RectTransform"},
    {"Cloth", "Transform"},
    {"Cloth", "SkinnedMeshRenderer"},
};

// A row stores the target under its own class only, so a pair that must exclude each other
// whichever comes first needs two rows, as MeshFilter and TextMesh have. The Effector2D row names
// itself, which refuses a second effector of any derived class.
const ClassRule kConflictRules[] = {
    {"MeshFilter", "TextMesh"},
    {"MeshFilter", "SpriteRenderer"},
    {"TextMesh", "MeshFilter"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Rigidbody", "Collider2D"},
    {"Rigidbody", "Joint2D"},
    {"Collider", "Rigidbody2D"},
    {"Collider", "Collider2D"},
    {"Collider", "Joint2D"},
    {"Joint", "Rigidbody2D"},
    {"Joint", "Collider2D"},
    {"Joint", "Joint2D"},
    {"ConstantForce", "Rigidbody2D"},
    {"ConstantForce", "Collider2D"},
    {"ConstantForce", "Joint2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
    {"Rigidbody2D", "Joint"},
    {"Rigidbody2D", "ConstantForce"},
    {"Collider2D", "Rigidbody"},
    {"Collider2D", "Collider"},
    {"Collider2D", "Joint"},
    {"Collider2D", "ConstantForce"},
    {"Joint2D", "Rigidbody"},
    {"Joint2D", "Collider"},
    {"Joint2D", "Joint"},
    {"Joint2D", "ConstantForce"},
    {"PhysicsUpdateBehaviour2D", "Rigidbody"},
    {"PhysicsUpdateBehaviour2D", "Collider"},
    {"PhysicsUpdateBehaviour2D", "Joint"},
    {"Effector2D", "Rigidbody"},
    {"Effector2D", "Collider"},
    {"Effector2D", "Effector2D"},
};

// Unlike the rules above, this permission isn't inherited: it is set for exactly the named class,
// so a new derived class needs an entry of its own.
const char* const kMultipleAllowed[] = {
    "SpringJoint2D",    "DistanceJoint2D",   "FixedJoint2D",      "FrictionJoint2D", "HingeJoint2D",
    "RelativeJoint2D",  "TargetJoint2D",     "SliderJoint2D",     "WheelJoint2D",    "ConstantForce2D",
    "HingeJoint",       "FixedJoint",        "CharacterJoint",    "ConfigurableJoint", "SpringJoint",
    "AudioSource",      "OffMeshLink",       "Skybox",            "MonoBehaviour",   "NetworkView",
    "BoxCollider",      "SphereCollider",    "CapsuleCollider",   "MeshCollider",    "CircleCollider2D",
    "BoxCollider2D",    "EdgeCollider2D",    "PolygonCollider2D", "CapsuleCollider2D",
};

// The resolved rules of one class. The lists already include what its base classes contribute, so
// a lookup never has to walk up the hierarchy.
struct ClassRules
{
    dynamic_array<int32_t> required{kMemBaseObject};
    dynamic_array<int32_t> conflicting{kMemBaseObject};
    bool multipleAllowed = false;
};

// Indexed directly by persistent id, hence the range check in front of each access. filled tells
// allocated tables from resolved ones: Initialize only allocates, and the first lookup resolves
// the names.
struct RuleTables
{
    bool filled = false;
    ClassRules byId[kPersistentIdTableSize];
};

RuleTables* g_Tables = nullptr;

// Rules for a class and for its base can name the same target, which must be listed once. The
// first position is kept, so the order of the rule rows survives.
void AppendUnique(dynamic_array<int32_t>& list, int32_t id)
{
    for (int32_t existing : list)
        if (existing == id)
            return;
    list.push_back(id);
}

// The rule is stored for the class and every class derived from it.
void AddRule(const ClassRule& rule, dynamic_array<int32_t> ClassRules::*list)
{
    const TypeRecord* a = TypeRegistry::FindTypeByName(rule.className);
    const TypeRecord* b = TypeRegistry::FindTypeByName(rule.target);
    if (a == nullptr || b == nullptr || b->persistentId < 0)
        return;
    // Resolving the hierarchy here means that a rule for Joint2D lands in the slot of every 2D
    // joint class. Ids outside the table are left out, as they have no slot.
    dynamic_array<int32_t> derived(kMemTempAlloc);
    TypeRegistry::FindAllDerivedClassIDs(a->persistentId, derived, false);
    for (int32_t id : derived)
        if (id >= 0 && id < kPersistentIdTableSize)
            AppendUnique(g_Tables->byId[id].*list, b->persistentId);
}

// Gives the static lookup the plain function form that SetConflictingClassesFunction takes, so
// that game objects can ask for conflicts through a pointer.
const int32_t* GetConflictingForGameObject(int32_t persistentId, int* count)
{
    return ComponentRequirementTables::GetConflicting(persistentId, count);
}

void DestroyObjectAfterDelayRule(Object* object)
{
    DestroyObjectChecked(object, false);
}

// Gives access to the resolved tables and builds them when needed, even if Initialize hasn't run
// yet or Cleanup already has.
RuleTables& Tables()
{
    if (g_Tables == nullptr)
        ComponentRequirementTables::Initialize();
    if (!g_Tables->filled)
    {
        // Filling happens once per allocation of the tables. A class registered after the first
        // lookup gets no rules until Cleanup drops the tables and a later lookup builds them anew.
        g_Tables->filled = true;
        for (const ClassRule& r : kRequiredRules)
            AddRule(r, &ClassRules::required);
        for (const ClassRule& r : kConflictRules)
            AddRule(r, &ClassRules::conflicting);
        for (const char* name : kMultipleAllowed)
            if (const TypeRecord* t = TypeRegistry::FindTypeByName(name))
                if (t->persistentId >= 0 && t->persistentId < kPersistentIdTableSize)
                    g_Tables->byId[t->persistentId].multipleAllowed = true;
    }
    return *g_Tables;
}

void InitializeRulesRecord(void*)
{
    ComponentRequirementTables::Initialize();
}
void CleanupRulesRecord(void*)
{
    ComponentRequirementTables::Cleanup();
}
// Ties the tables and the two installed functions to engine start and shutdown through the
// registered pair.
RegisterInitializeCleanup s_RulesRecord(&InitializeRulesRecord, &CleanupRulesRecord, 0);
} // namespace

// Can run repeatedly, from the registered initializer and from Tables(): existing tables stay as
// they are, and the two function pointers are simply set again.
void ComponentRequirementTables::Initialize()
{
    if (g_Tables == nullptr)
        g_Tables = NewWithLabel<RuleTables>(kMemBaseObject);
    SetConflictingClassesFunction(&GetConflictingForGameObject);
    SetDelayedDestroyFunction(&DestroyObjectAfterDelayRule);
}

// The functions are withdrawn before the tables go, so game objects no longer reach the lookup by
// then. A direct call to one of the getters afterwards would allocate the tables and install both
// functions again.
void ComponentRequirementTables::Cleanup()
{
    SetConflictingClassesFunction(nullptr);
    SetDelayedDestroyFunction(nullptr);
    if (g_Tables != nullptr)
        DeleteObjectWithLabel(g_Tables, kMemBaseObject);
    g_Tables = nullptr;
}

// The array belongs to the tables and stays valid until Cleanup, since the lists don't change once
// filled. An id outside the table gives null with a count of 0.
const int32_t* ComponentRequirementTables::GetRequired(int32_t persistentId, int* count)
{
    *count = 0;
    if (persistentId < 0 || persistentId >= kPersistentIdTableSize)
        return nullptr;
    const dynamic_array<int32_t>& list = Tables().byId[persistentId].required;
    *count = int(list.size());
    return list.data();
}

// Lists the classes that may not be present beside this one. A component of a class derived from a
// listed one conflicts too, so callers compare by derivation, not by equal ids.
const int32_t* ComponentRequirementTables::GetConflicting(int32_t persistentId, int* count)
{
    *count = 0;
    if (persistentId < 0 || persistentId >= kPersistentIdTableSize)
        return nullptr;
    const dynamic_array<int32_t>& list = Tables().byId[persistentId].conflicting;
    *count = int(list.size());
    return list.data();
}

// An id outside the table counts as not allowed, so at most one such component is accepted.
bool ComponentRequirementTables::IsMultipleAllowed(int32_t persistentId)
{
    if (persistentId < 0 || persistentId >= kPersistentIdTableSize)
        return false;
    return Tables().byId[persistentId].multipleAllowed;
}

// ---------------------------------------------------------------------------
// Helpers

namespace
{
// An unknown id gives an empty string rather than null, so the result can go straight into a
// format.
const char* ClassNameOf(int32_t id)
{
    const TypeRecord* t = TypeRegistry::FindTypeByPersistentID(id);
    return t != nullptr ? t->className : "";
}

int32_t PersistentIdOf(const Object* object)
{
    return object->GetTypeRecord()->persistentId;
}

// Returns false so that a check can set its message and leave in one statement. The message
// replaces earlier text in error; callers that only want the verdict pass null.
bool Fail(CoreString* error, const std::string& message)
{
    if (error != nullptr)
        error->assign(message.c_str(), message.size());
    return false;
}

// Missing hooks, a null class and a null answer all end as an empty string, which the messages and
// the type lookup below can take as it is.
const char* ScriptingClassName(ScriptingClass* klass)
{
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (klass == nullptr || h == nullptr || h->className == nullptr)
        return "";
    const char* name = h->className(klass);
    return name != nullptr ? name : "";
}

const char* ScriptingClassNamespace(ScriptingClass* klass)
{
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (klass == nullptr || h == nullptr || h->classNamespace == nullptr)
        return "";
    const char* ns = h->classNamespace(klass);
    return ns != nullptr ? ns : "";
}

// Tells whether a requirement will be met by a component already accepted in this run, though it
// isn't on the game object yet.
bool PendingHoldsDerived(const AddComponentList& pending, int32_t base)
{
    for (const AddComponentEntry& p : pending)
        if (IsDerivedFromPersistentID(p.typeId, base))
            return true;
    return false;
}

// The managed class of an add entry: its own, or that of its engine class.
ScriptingClass* EntryClass(const AddComponentEntry& entry)
{
    if (entry.scriptClass != nullptr)
        return entry.scriptClass;
    // Entries for engine classes carry no managed class, so it is looked up here; without it they
    // couldn't be compared with a managed requirement.
    return GetNativeScriptingClass(TypeRegistry::FindTypeByPersistentID(entry.typeId));
}

// A requirement: abstract classes are refused with the list of their
// concrete classes; others are checked recursively.
bool Require(GameObject& go, int32_t id, ScriptingClass* klass, AddComponentList& add, AddComponentList& pending,
             CoreString* error)
{
    const TypeRecord* r = TypeRegistry::FindTypeByPersistentID(id);
    // Tested before the general check, whose own message would only say that the class is
    // abstract. Here the user learns which concrete classes would do.
    if (r != nullptr && r->abstractClass)
    {
        // Without an error string the list of classes would be built for nothing.
        if (error == nullptr)
            return false;
        dynamic_array<int32_t> concrete(kMemTempAlloc);
        TypeRegistry::FindAllDerivedClassIDs(id, concrete, true);
        std::string list;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i > 0)
                list += " or ";
            // Concrete classes A and B are listed as 'A' or 'B'.
            list += FormatString("'%s'", ClassNameOf(concrete[i]));
        }
        return Fail(error, FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                        list.c_str(), go.GetName()));
    }
    // Closes the recursion: the requirement passes the same admission check and brings in its own
    // requirements through the same two lists.
    return CheckCanAddComponent(go, id, klass, add, pending, error);
}

// The part of the admission check that applies to scripts, in three steps: the state of the script
// asset, base classes that allow one inclusion only, then the components the script class demands.
// Without hooks or without a managed class there is nothing to test, and the script passes.
bool CheckScriptRules(GameObject& go, ScriptingClass* klass, AddComponentList& add, AddComponentList& pending,
                      CoreString* error)
{
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (h == nullptr || klass == nullptr)
        return true;

    if (Object* script = FindScriptOfClass(klass))
    {
        ScriptAssetInfo info;
        if (DescribeScript(script, info) && info.status != 0)
        {
            // The order decides which reason is shown when several apply: an editor script with
            // status -5 gets the editor text, but with status -3 the file name text. Any other
            // non-zero status falls through to the last format.
            const char* format;
            if (info.status == -3)
                format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
            else if (info.editorScript)
                format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
            else if (info.status == -5)
                format = "Can't add script behaviour %s. The script can't be an interface!";
            else if (info.status == -4)
                format = "Can't add script behaviour %s. The script class can't be abstract!";
            else if (info.status == -1)
                format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
            else if (info.status == -6)
                format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
            else
                format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
            return Fail(error, FormatString(format, info.name));
        }
    }

    if (h->parentTypeDisallowingMultipleInclusion != nullptr)
    {
        if (ScriptingClass* single = h->parentTypeDisallowingMultipleInclusion(klass))
        {
            // Looks for a present script that falls under the same restricted class. If klass B
            // derives from restricted class A, an attached A gives the short message; an attached
            // C, also derived from A, gives the long one, which names A as the reason.
            for (int i = 0; i < go.GetComponentCount(); ++i)
            {
                Zazav::Component* c = go.GetComponentAtIndex(i);
                if (c == nullptr || !IsScriptComponent(c))
                    continue;
                ScriptingClass* existing = GetComponentScriptingClass(c);
                if (!ScriptingClassIsSubclassOf(existing, single))
                    continue;
                if (existing == single)
                    return Fail(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                                    ScriptingClassName(klass), go.GetName(),
                                                    ScriptingClassName(existing)));
                return Fail(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                                                ScriptingClassName(klass), go.GetName(), ScriptingClassName(existing),
                                                ScriptingClassName(single)));
            }
        }
    }

    if (h->requiredComponents != nullptr)
    {
        enum
        {
            kMaxRequired = 64
        };
        ScriptingClass* required[kMaxRequired];
        int n = h->requiredComponents(klass, required, kMaxRequired);
        // The hook can report more classes than the array holds; with 70 reported, n becomes 64
        // and the loop stays inside the array.
        if (n > kMaxRequired)
            n = kMaxRequired;
        for (int i = 0; i < n; ++i)
        {
            ScriptingClass* req = required[i];
            if (req == nullptr)
                continue;
            bool met = false;
            // pending already holds the script being checked, which ends circular demands. If A
            // requires B and B requires A, checking B finds A pending, and the add list becomes B,
            // A.
            for (size_t p = 0; p < pending.size() && !met; ++p)
                met = ScriptingClassIsSubclassOf(EntryClass(pending[p]), req);
            for (int c = 0; c < go.GetComponentCount() && !met; ++c)
                if (Zazav::Component* comp = go.GetComponentAtIndex(c))
                    met = IsComponentOfScriptingClass(comp, req);
            if (met)
                continue;

            const char* ns = ScriptingClassNamespace(req);
            // Accepts the engine namespace itself and those nested in it. The dot in the prefix
            // keeps out a namespace that merely starts with the same letters.
            if (StrICmp(ns, "ZazavEngine") == 0 || BeginsWith(ns, "ZazavEngine."))
            {
                const TypeRecord* engine = TypeRegistry::FindTypeByName(ScriptingClassName(req));
                // Only classes the type registry knows as components go this way. Other classes
                // from the engine namespaces fall through to the script lookup below.
                if (engine != nullptr && IsDerivedFromPersistentID(engine->persistentId, kComponentPersistentId))
                {
                    if (!Require(go, engine->persistentId, nullptr, add, pending, error))
                        return false;
                    continue;
                }
            }
            Object* script = FindScriptOfClass(req);
            // A required class with neither an engine type nor a script asset is passed over and
            // doesn't stop the script from being added.
            if (script == nullptr)
                continue;
            ScriptAssetInfo info;
            DescribeScript(script, info);
            // Prefers the class the asset reports and falls back on the one the requirement named,
            // so the new entry gets a managed class either way.
            ScriptingClass* scriptClass = info.scriptClass != nullptr ? info.scriptClass : req;
            if (!Require(go, kMonoBehaviourPersistentId, scriptClass, add, pending, error))
                return false;
        }
    }
    return true;
}
} // namespace

// Answers null for an unknown type id and for a null game object, so callers needn't test either
// first.
Zazav::Component* FindComponentByPersistentID(const GameObject* gameObject, int32_t persistentId)
{
    const TypeRecord* t = TypeRegistry::FindTypeByPersistentID(persistentId);
    if (t == nullptr || gameObject == nullptr)
        return nullptr;
    return gameObject->QueryComponentByType(t);
}

// ---------------------------------------------------------------------------
// Admission check

bool CheckCanAddComponent(GameObject& go, int32_t typeId, ScriptingClass* scriptClass, AddComponentList& add,
                          AddComponentList& pending, CoreString* error)
{
    const char* className = ClassNameOf(typeId);
    // Refusals up to the abstract class test leave add and pending untouched. A requirement that
    // fails later leaves partial entries in them, so after a false result both lists must be
    // discarded.
    if (go.IsBeingDestroyed())
        return Fail(error, "Can't add component to object that is being destroyed.");
    if (!IsDerivedFromPersistentID(typeId, kComponentPersistentId))
        return Fail(error, FormatString("Can't add component because '%s' is not derived from Component.", className));

    if (Zazav::Component* existing = go.FindConflictingComponent(typeId))
        return Fail(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                        className, go.GetName(), existing->GetTypeRecord()->className));

    // The test above sees only attached components; this one covers those accepted earlier in the
    // same run. If a script requires MeshFilter and SpriteRenderer, MeshFilter is pending when
    // SpriteRenderer is checked, and the rule between the two refuses the script.
    int conflictCount = 0;
    const int32_t* conflicts = ComponentRequirementTables::GetConflicting(typeId, &conflictCount);
    for (size_t p = 0; p < pending.size(); ++p)
        for (int k = 0; k < conflictCount; ++k)
            if (IsDerivedFromPersistentID(pending[p].typeId, conflicts[k]))
                return Fail(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                                className, go.GetName(), ClassNameOf(conflicts[k])));

    // Components of derived classes count as well, so for a class that isn't marked for multiple
    // use a derived one on the object is enough to refuse it.
    if (go.CountDerivedComponents(typeId) > 0 && !ComponentRequirementTables::IsMultipleAllowed(typeId))
        return Fail(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                        className, go.GetName()));

    if (go.IsPersistent() && (go.GetHideFlags() & 8) != 0)
        return Fail(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                                        className, go.GetName()));

    const TypeRecord* record = TypeRegistry::FindTypeByPersistentID(typeId);
    if (record != nullptr && record->abstractClass)
        return Fail(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                        className, className));

    // Entered before the requirements are looked at, so that they see this component as present.
    // Otherwise classes that demand each other would recurse without end.
    pending.push_back(AddComponentEntry{typeId, scriptClass});
    int requiredCount = 0;
    const int32_t* required = ComponentRequirementTables::GetRequired(typeId, &requiredCount);
    for (int i = 0; i < requiredCount; ++i)
    {
        int32_t r = required[i];
        // A derived component meets the requirement. Canvas asks for RectTransform, which a plain
        // Transform doesn't satisfy, so a RectTransform is added and later takes the plain one's
        // place in ReconcileTransformComponents.
        if (go.CountDerivedComponents(r) > 0 || PendingHoldsDerived(pending, r))
            continue;
        if (!Require(go, r, nullptr, add, pending, error))
            return false;
    }

    if (typeId == kMonoBehaviourPersistentId && !CheckScriptRules(go, scriptClass, add, pending, error))
        return false;
    // Entered after the requirements, which puts them first in creation order. FlareLayer on an
    // empty game object recurses into Camera and then Transform, so add ends as Transform, Camera,
    // FlareLayer.
    add.push_back(AddComponentEntry{typeId, scriptClass});
    return true;
}

// The whole set is checked before anything is created, so a refusal leaves the game object as it
// was.
Zazav::Component* AddComponentWithChecks(GameObject& go, int32_t typeId, ScriptingClass* scriptClass,
                                         CoreString* error)
{
    AddComponentList add(kMemTempAlloc);
    AddComponentList pending(kMemTempAlloc);
    if (!CheckCanAddComponent(go, typeId, scriptClass, add, pending, error))
        return nullptr;
    Zazav::Component* last = nullptr;
    for (size_t i = 0; i < add.size(); ++i)
    {
        // Each entry gets its own string because a failure assigns its text; appending afterwards
        // keeps the messages of several failed entries.
        CoreString entryError;
        last = CreateAndAttachComponentOfClass(go, add[i].typeId, add[i].scriptClass, &entryError);
        if (error != nullptr && entryError.size() != 0)
            error->append(entryError.c_str(), entryError.size());
    }
    // The requested component is the last entry of add, so this is the one the caller asked for,
    // or null when its creation failed. A failed requirement doesn't stop the loop.
    return last;
}

Zazav::Component* AddComponentByClassName(GameObject& go, const char* className, CoreString* error)
{
    if (className == nullptr)
        className = "";
    // The prefix has 12 characters, so "ZazavEngine.Camera" is looked up as "Camera".
    if (BeginsWith(className, "ZazavEngine."))
        className += 12;
    const TypeRecord* record = TypeRegistry::FindTypeByName(className);
    // Engine components win over scripts of the same name. A known class that isn't a component
    // still gets a try as a script below, and only then is it reported.
    if (record != nullptr && IsDerivedFromPersistentID(record->persistentId, kComponentPersistentId))
        return AddComponentWithChecks(go, record->persistentId, nullptr, error);
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (h != nullptr && h->findScriptByClassName != nullptr)
    {
        if (Object* script = h->findScriptByClassName(className))
        {
            ScriptAssetInfo info;
            DescribeScript(script, info);
            return AddComponentWithChecks(go, kMonoBehaviourPersistentId, info.scriptClass, error);
        }
    }
    if (record == nullptr)
        Fail(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    else
        Fail(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation

Zazav::Component* ProduceComponent(int32_t typeId, CoreString* error)
{
    const TypeRecord* record = TypeRegistry::FindTypeByPersistentID(typeId);
    Object* object = nullptr;
    // The derivation test also makes the cast at the end valid: an unknown or foreign type leaves
    // object null and ends in the error.
    if (record != nullptr && IsDerivedFromPersistentID(typeId, kComponentPersistentId))
        object = Object::CreateByType(record, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        Fail(error, FormatString("Failure to create component of type '%s' (0x%08X)", ClassNameOf(typeId),
                                 uint32_t(typeId)));
        return nullptr;
    }
    object->Reset();
    return static_cast<Zazav::Component*>(object);
}

// Creates one component and attaches it without the admission check, which AddComponentWithChecks
// has done by now. Null can also mean that the component was created but didn't survive its own
// setup.
Zazav::Component* CreateAndAttachComponent(GameObject& go, int32_t typeId, ScriptingClass* scriptClass,
                                           Object* script, CoreString* error)
{
    if (typeId == kTransformPersistentId && FindComponentByPersistentID(&go, kTransformPersistentId) != nullptr)
    {
        Fail(error, FormatString("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Zazav::Component* c = ProduceComponent(typeId, error);
    if (c == nullptr)
        return nullptr;
    go.AddComponentInternal(c);
    // Taken now because the steps below may destroy the component. Looking the id up and comparing
    // addresses tells whether c is alive without touching it.
    int32_t id = c->GetInstanceID();

    if (typeId == kTransformPersistentId || typeId == kRectTransformPersistentId)
    {
        // The reset has to come before the reconciliation, which may copy the old transform's pose
        // into this one; a later reset could wipe it out.
        c->Reset();
        c->ResetInEditMode();
        ReconcileTransformComponents(go, c);
        // The reconciliation destroys the new transform when the existing one is kept, and then
        // there is nothing to return.
        if (instance_id_map_detail::FindLive(id) != c)
            return nullptr;
    }
    else
    {
        if (IsScriptComponent(c))
        {
            const ComponentScriptingHooks* h = GetComponentScriptingHooks();
            // The script asset takes precedence: the class is handed over only when no asset was
            // found.
            if (h != nullptr && h->bindScript != nullptr)
                h->bindScript(c, script, script != nullptr ? nullptr : scriptClass);
            // The script's awake code may have destroyed it.
            if (instance_id_map_detail::FindLive(id) != c)
                return nullptr;
        }
        c->Reset();
        c->ResetInEditMode();
    }

    // Sent once the component is attached, bound and reset, but before its AfterLoad, so receivers
    // mustn't count on work done there.
    MessageData data(TypeOf<Zazav::Component>(), reinterpret_cast<intptr_t>(c));
    go.SendMessageAny(kOnDidAddComponent, data);
    c->AfterLoad(4);
    return c;
}

Zazav::Component* CreateAndAttachComponentOfClass(GameObject& go, int32_t typeId, ScriptingClass* scriptClass,
                                                  CoreString* error)
{
    Object* script = FindScriptOfClass(scriptClass);
    return CreateAndAttachComponent(go, typeId, scriptClass, script, error);
}

// Skips the admission check, the required components, script binding, transform reconciliation and
// the message about the new component. The caller must know that the type fits the game object; a
// creation failure gives null without a reason.
Zazav::Component* AddComponentUnchecked(GameObject& go, int32_t typeId)
{
    Zazav::Component* c = ProduceComponent(typeId, nullptr);
    if (c == nullptr)
        return nullptr;
    go.AddComponentInternal(c);
    c->Reset();
    c->ResetInEditMode();
    c->AfterLoad(4);
    return c;
}

// ---------------------------------------------------------------------------
// Game objects with components

namespace
{
// Resets first, so that the name set afterwards stands. Activation is left to the caller.
void NameGameObject(GameObject& go, const char* name)
{
    go.Reset();
    go.SetName(name);
    go.AfterLoad(4);
}
} // namespace

void NameAndActivateGameObject(GameObject& go, const char* name)
{
    NameGameObject(go, name);
    go.Activate();
}

// The names must end with a null pointer, and a null first name means no components at all. A
// class that can't be added is logged and the next one is still tried. Ending the va_list remains
// the caller's job.
void AddComponentsByClassNamesV(GameObject& go, const char* firstClassName, va_list rest)
{
    for (const char* name = firstClassName; name != nullptr; name = va_arg(rest, const char*))
    {
        CoreString error;
        // Only a missing result is logged. When the requested component exists but one of its
        // requirements failed to create, the text in error is dropped.
        if (AddComponentByClassName(go, name, &error) == nullptr && error.size() != 0)
            LogFormatted(kLogError, 0, "%s", error.c_str());
    }
}

void AddComponentsByClassNames(GameObject& go, const char* firstClassName, ...)
{
    va_list rest;
    va_start(rest, firstClassName);
    AddComponentsByClassNamesV(go, firstClassName, rest);
    va_end(rest);
}

// Returns null only when the game object itself can't be created; components that fail are logged
// and left out. With activate set, the object is already active when the components arrive,
// otherwise the caller has to activate it.
GameObject* CreateGameObjectWithComponentsV(const char* name, bool activate, int hideFlags,
                                            const char* firstClassName, va_list rest)
{
    Object* object = Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    GameObject* go = static_cast<GameObject*>(object);
    go->SetHideFlags(hideFlags);
    if (activate)
        NameAndActivateGameObject(*go, name);
    else
        NameGameObject(*go, name);
    AddComponentsByClassNamesV(*go, firstClassName, rest);
    return go;
}

GameObject* CreateGameObjectWithComponents(const char* name, bool activate, int hideFlags, const char* firstClassName,
                                           ...)
{
    va_list rest;
    va_start(rest, firstClassName);
    GameObject* go = CreateGameObjectWithComponentsV(name, activate, hideFlags, firstClassName, rest);
    va_end(rest);
    return go;
}

// ---------------------------------------------------------------------------
// Removal

bool CanRemoveComponent(const Zazav::Component& x, CoreString* error)
{
    GameObject* go = x.GetGameObjectPtr();
    // A component that isn't attached is refused without a message; error keeps whatever it held.
    if (go == nullptr || go->GetComponentIndex(&x) < 0)
        return false;
    int32_t xid = PersistentIdOf(&x);
    if (xid == kTransformPersistentId)
        return Fail(error, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                                        go->GetName()));

    bool script = IsScriptComponent(&x);
    ScriptingClass* xClass = script ? GetComponentScriptingClass(&x) : nullptr;
    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Zazav::Component* y = go->GetComponentAtIndex(i);
        if (y == nullptr)
            continue;
        int count = 0;
        const int32_t* required = ComponentRequirementTables::GetRequired(PersistentIdOf(y), &count);
        for (int k = 0; k < count; ++k)
        {
            // One match is enough, and the break lists each dependent component once even if its
            // class had further rules.
            if (required[k] != xid)
                continue;
            if (!dependents.empty())
                dependents += ", ";
            dependents += y->GetTypeRecord()->className;
            break;
        }
        // Scripts are told apart by their managed class, since different scripts can share one
        // engine class. The count includes x itself.
        if (script ? (IsScriptComponent(y) && GetComponentScriptingClass(y) == xClass) : PersistentIdOf(y) == xid)
            ++sameKind;
    }

    // A second component of the same kind can take over for the dependents. With one Rigidbody and
    // a ConstantForce, sameKind is 1 and removal is refused; with two of a kind it would be 2 and
    // pass.
    if (!dependents.empty() && sameKind < 2)
    {
        std::string name = x.GetTypeRecord()->className;
        if (script)
        {
            ScriptAssetInfo info;
            const ComponentScriptingHooks* h = GetComponentScriptingHooks();
            // Names the script as its asset does if one can be described, otherwise by its managed
            // class.
            Object* asset = h != nullptr && h->scriptOfComponent != nullptr ? h->scriptOfComponent(&x) : nullptr;
            if (asset != nullptr && DescribeScript(asset, info))
                name = info.className;
            else
                name = ScriptingClassName(xClass);
            name += " (Script)";
        }
        return Fail(error, FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str()));
    }
    // Clears the text so that an earlier message isn't taken for the result of this check.
    if (error != nullptr)
        error->assign("", 0);
    return true;
}

// ---------------------------------------------------------------------------
// Transform reconciliation

void ReconcileTransformComponents(GameObject& go, Zazav::Component* added)
{
    const TypeRecord* transformType = TypeOf<Transform>();
    if (added == nullptr || !added->Is(transformType))
        return;
    // Finds the transform that was there before added. Without one there is nothing to reconcile,
    // and added simply stays.
    Transform* kept = nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c != nullptr && c != added && c->Is(transformType))
        {
            kept = static_cast<Transform*>(c);
            break;
        }
    }
    if (kept == nullptr)
        return;

    Transform* fresh = static_cast<Transform*>(added);
    bool sameClass = kept->GetRuntimeTypeIndex() == fresh->GetRuntimeTypeIndex();
    // A RectTransform gives way only to a plain Transform. In the opposite case, a plain Transform
    // present and a RectTransform added, both flags are false and the new one takes over.
    bool keepRect = PersistentIdOf(kept) == kRectTransformPersistentId && PersistentIdOf(fresh) != kTransformPersistentId;
    if (sameClass || keepRect)
    {
        // Detached from the component list before it is destroyed, so the game object holds no
        // pointer to it. The caller's pointer is dead from here on.
        go.RemoveComponentAtIndex(go.GetComponentIndex(fresh));
        DestroySingleObject(fresh);
        return;
    }

    // The new transform takes the old one's place in the tree and its pose.
    Transform* parent = kept->GetParent();
    // Place, pose and scene are read while the old transform is still in the tree; once it is
    // unlinked below, its parent and sibling index are gone.
    int sibling = parent != nullptr ? kept->GetSiblingIndex() : 0;
    Vector3f position = kept->GetLocalPosition();
    Quaternionf rotation = kept->GetLocalRotation();
    Vector3f scale = kept->GetLocalScale();
    ZazavScene* scene = kept->GetScene();
    go.RemoveComponentAtIndex(go.GetComponentIndex(kept));
    // Moves the children from last to first, each to index 0, which keeps their order: of A, B, C
    // first C moves, then B in front of it, then A. The break matters because a child that can't
    // be moved would keep the loop running forever.
    while (kept->GetChildCount() > 0)
    {
        Transform* child = kept->GetChild(kept->GetChildCount() - 1);
        if (!child->SetParent(fresh, 0))
            break;
        child->SetSiblingIndex(0, false);
    }
    // The old transform must be out of the parent's children before the new one takes its index,
    // and must have no parent left when it is destroyed.
    kept->RemoveFromParentForDestroy(true);
    kept->SetParentInternal(nullptr);
    // With siblings A, old, B the saved index is 1; the old one is gone, so placing the new one at
    // 1 gives A, new, B.
    if (parent != nullptr && fresh->SetParent(parent, 0))
        fresh->SetSiblingIndex(sibling, false);
    // Set after parenting because these are local values, which only give the old pose under the
    // same parent.
    fresh->SetLocalPositionRotationScale(position, rotation, scale);
    // Only a root needs the scene set by hand here.
    if (parent == nullptr)
        fresh->SetScene(scene);
    DestroySingleObject(kept);
}
