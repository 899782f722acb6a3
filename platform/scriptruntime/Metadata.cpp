// Images, classes, types, methods, fields and properties: registration and queries.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {

namespace {

// Builds the description of script code (images, classes and their members) and answers queries
// about it. Registrars are queued by file name; Initialize builds the core library, and
// AssemblyOpen creates an image when first asked and runs its registrars, which add classes and
// members through the detail functions. ComputeLayout then works out sizes, reference offsets and
// default constructors. RuntimeState owns the records, and the rest links them by raw pointers
// that stay valid until Shutdown. Registration runs under the recursive metadata mutex, while
// plain lookups take no lock.
struct Registrars {
    std::mutex mutex;
    std::vector<std::pair<std::string, ImageRegistrar>> list;  // process lifetime
};
// A local static is built on first use, so registrars can be added from static initialisers of
// other source files, whatever order these run in.
Registrars& GetRegistrars() {
    static Registrars r;
    return r;
}

struct StartupSettings {
    int policy = 0;
    std::vector<std::string> commandLine;
    std::string configDirectory;
    std::string dataDirectory;
};
StartupSettings& Settings() {
    static StartupSettings s;
    return s;
}

std::string BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(slash + 1) : std::string(path);
}

// The zero byte cannot occur inside a C string, so namespace "A" with "BC" and namespace "AB" with
// "C" give different keys. A null namespace counts as the empty one.
std::string Key(const char* nameSpace, const std::string& fullName) {
    std::string k = nameSpace ? nameSpace : "";
    k.push_back('\0');
    k += fullName;
    return k;
}

// Ends the process, so code after a failed registration check can use the class without testing it
// again.
[[noreturn]] void RegistrationError(const char* what, const char* name) {
    std::fprintf(stderr, "script runtime: %s: %s\n", what, name ? name : "(null)");
    std::abort();
}

// A class already laid out is skipped, so this can run again after a later registrar. Parents and
// fields have to be in place when the registrar returns; a field added to a finished class does
// not reach its reference offsets.
void FinishImage(Image* image) {
    for (Class* k : image->classes) ComputeLayout(k);
}

void RunRegistrar(Image* image, ImageRegistrar registrar) {
    ImageBuilder builder(image);
    registrar(builder);
    FinishImage(image);
}

// The file name is kept as given, while comparisons use its base name. The assembly name loses
// only the last extension: "lib/Game.Core.dll" gives "Game.Core".
Image* CreateImage(const char* fileName) {
    RuntimeState& st = State();
    auto image = std::make_unique<Image>();
    image->fileName = fileName;
    std::string base = BaseName(fileName);
    size_t dot = base.rfind('.');
    image->assemblyName = dot == std::string::npos ? base : base.substr(0, dot);
    Image* raw = image.get();
    st.images.push_back(std::move(image));
    return raw;
}

// A class owns a single Type object for each of its two forms, so comparing pointers compares
// types, and a by-reference parameter differs from a plain one.
bool SameTypes(const Method* a, const Method* b) {
    if (a->params.size() != b->params.size()) return false;
    for (size_t i = 0; i < a->params.size(); ++i)
        if (a->params[i] != b->params[i]) return false;
    return true;
}

// Runs the nearest ancestor's parameterless constructor before the class's own body. That
// constructor has this same invoker, so the recursion reaches the root first: for C deriving from
// B deriving from A, the bodies run A, B, C.
Object* CtorChainInvoker(const detail::MethodCore* core, void* target, void** args) {
    const Method* m = static_cast<const Method*>(core);
    for (Class* p = m->klass->parent; p; p = p->parent) {
        Method* base = ClassGetMethodFromName(p, ".ctor", 0);
        if (base) {
            base->invoker(base, target, args);
            // The ancestor's invoker continues upward itself; without the break, constructors
            // higher up would run more than once.
            break;
        }
    }
    // A constructor added by ComputeLayout has no body of its own and just passes the call upward.
    if (m->userInvoker) m->userInvoker(m, target, args);
    return nullptr;
}

// Builds "N.A[]" for an array, "N.Outer/Inner" for a nested class and "N.Pair<N.A,N.B>" for a
// generic instance. Arrays and nested classes return early, because the recursion has already
// written the namespace with the element or outer class.
void AppendTypeName(std::string& out, Class* k) {
    if (k->rtFlags & kRtArray) {
        AppendTypeName(out, k->elementClass);
        out += "[]";
        return;
    }
    if (k->declaringType) {
        AppendTypeName(out, k->declaringType);
        out += '/';
        out += k->name;
        return;
    }
    if (!k->nameSpace.empty()) {
        out += k->nameSpace;
        out += '.';
    }
    out += k->name;
    if (!k->genericArguments.empty()) {
        out += '<';
        for (size_t i = 0; i < k->genericArguments.size(); ++i) {
            if (i) out += ',';
            AppendTypeName(out, k->genericArguments[i]);
        }
        out += '>';
    }
}

}  // namespace

RuntimeState& State() {
    static RuntimeState s;
    return s;
}

// ---------------------------------------------------------------------------
// Start-up

void AddImageRegistrar(const char* fileName, ImageRegistrar registrar) {
    // Directories are dropped, so "data/Game.dll" and "Game.dll" name the same image.
    std::string base = BaseName(fileName);
    {
        std::lock_guard<std::mutex> lock(GetRegistrars().mutex);
        GetRegistrars().list.emplace_back(base, registrar);
    }
    // The registrar mutex has been released by now. Initialize and AssemblyOpen take it while
    // holding the metadata mutex, so holding both here in the opposite order could deadlock.
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    // Before start-up, queuing is enough. For an image that is already open nothing reads the
    // queue again, so the registrar has to run now.
    if (!st.initialized) return;
    for (auto& image : st.images)
        if (BaseName(image->fileName.c_str()) == base) RunRegistrar(image.get(), registrar);
}

void SetUnhandledExceptionPolicy(int policy) { Settings().policy = policy; }
int GetUnhandledExceptionPolicy() { return Settings().policy; }
void SetCommandLine(int argc, const char* const* argv) {
    Settings().commandLine.clear();
    // A null entry becomes an empty string, so that later arguments keep their index.
    for (int i = 0; i < argc; ++i) Settings().commandLine.emplace_back(argv[i] ? argv[i] : "");
}
int GetCommandLineCount() { return static_cast<int>(Settings().commandLine.size()); }
const char* GetCommandLineArgument(int index) {
    auto& c = Settings().commandLine;
    return index >= 0 && index < static_cast<int>(c.size()) ? c[index].c_str() : nullptr;
}
void SetConfigDirectory(const char* path) { Settings().configDirectory = path ? path : ""; }
void SetDataDirectory(const char* path) { Settings().dataDirectory = path ? path : ""; }
// The pointer leads into the stored string and holds until the matching setter runs again.
const char* GetConfigDirectory() { return Settings().configDirectory.c_str(); }
const char* GetDataDirectory() { return Settings().dataDirectory.c_str(); }

// A second call returns the existing domain and ignores the new name.
Domain* Initialize(const char* domainName) {
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    if (st.initialized) return st.domain.get();
    st.domain = std::make_unique<Domain>();
    st.domain->name = domainName ? domainName : "";
    st.initialized = true;
    // Set before the registration below, because CorlibClass and InflateCorlibClass look classes
    // up through State().corlib.
    st.corlib = CreateImage("mscorlib.dll");
    {
        ImageBuilder builder(st.corlib);
        RegisterCorlib(builder);
        RegisterCoroutineClasses(builder);
        FinishImage(st.corlib);
    }
    // Copied out so that the registrar mutex is not held while the registrars run; one that called
    // AddImageRegistrar would otherwise lock it twice.
    std::vector<ImageRegistrar> extra;
    {
        std::lock_guard<std::mutex> l(GetRegistrars().mutex);
        for (auto& [name, fn] : GetRegistrars().list)
            if (name == "mscorlib.dll") extra.push_back(fn);
    }
    for (ImageRegistrar fn : extra) RunRegistrar(st.corlib, fn);
    ThreadAttach(st.domain.get());
    return st.domain.get();
}

bool IsInitialized() { return State().initialized; }

// Tears the runtime down so that Initialize can build it again; queued registrars and start-up
// settings survive. The classes have to outlast the loop over the statics, which reads the class
// of each field.
void Shutdown() {
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    if (!st.initialized) return;
    HeapDestroyAll();
    // Registered statics would otherwise point at freed objects after a restart.
    for (Field* f : st.staticRefFields) {
        Class* k = f->type->klass;
        if (IsReferenceClass(k)) {
            *static_cast<Object**>(f->staticAddress) = nullptr;
        } else {
            // The address points at the bare value, while the offsets count the header of the
            // boxed form, so the header size comes off. With a 16-byte header, an offset of 24
            // means byte 8 of the static.
            for (uint32_t off : k->refOffsets)
                *reinterpret_cast<Object**>(static_cast<char*>(f->staticAddress) + off - kObjectHeaderSize) = nullptr;
        }
    }
    HandlesReset();
    ThreadsReset();
    // These variables live outside the state and would go on pointing at destroyed classes;
    // InflateCorlibClass takes a non-null cache as an instance already made.
    for (Class** cache : st.classCaches) *cache = nullptr;
    st.classCaches.clear();
    st.staticRefFields.clear();
    st.attributeMakers.clear();
    st.images.clear();
    st.properties.clear();
    st.methods.clear();
    st.fields.clear();
    st.classes.clear();
    st.types.clear();
    st.corlib = nullptr;
    st.corlibClasses = CorlibClasses{};
    st.domain.reset();
    st.initialized = false;
}

// ---------------------------------------------------------------------------
// Domain and images

Domain* DomainGet() { return State().domain.get(); }
const char* DomainGetName(Domain* domain) { return domain ? domain->name.c_str() : nullptr; }

// An image already open is found by base name, whatever directory was given the first time. Null
// means that the runtime is not started or that no registrar has the name, and then no image is
// created.
Image* AssemblyOpen(Domain* domain, const char* fileName) {
    RuntimeState& st = State();
    if (!fileName || !st.initialized) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    std::string base = BaseName(fileName);
    for (auto& image : st.images)
        if (BaseName(image->fileName.c_str()) == base) return image.get();
    std::vector<ImageRegistrar> fns;
    {
        std::lock_guard<std::mutex> l(GetRegistrars().mutex);
        for (auto& [name, fn] : GetRegistrars().list)
            if (name == base) fns.push_back(fn);
    }
    if (fns.empty()) return nullptr;
    Image* image = CreateImage(fileName);
    for (ImageRegistrar fn : fns) RunRegistrar(image, fn);
    return image;
}

Image* GetCorlib() { return State().corlib; }
const char* ImageGetName(Image* image) { return image ? image->fileName.c_str() : nullptr; }
const char* ImageGetAssemblyName(Image* image) { return image ? image->assemblyName.c_str() : nullptr; }
int ImageGetClassCount(Image* image) { return image ? static_cast<int>(image->classes.size()) : 0; }
Class* ImageGetClass(Image* image, int index) {
    if (!image || index < 0 || index >= static_cast<int>(image->classes.size())) return nullptr;
    return image->classes[index];
}

// ---------------------------------------------------------------------------
// Registration

namespace detail {

[[noreturn]] void BadBaseLayout(const char* what) { RegistrationError("script::Object is not the primary base of", what); }

[[noreturn]] void MissingClass(const char* what) { RegistrationError("a C++ type used before its class was registered", what); }

// Ends the process when the class is not set, as for a use before the core class table is filled,
// so the result is never null.
Class* CorlibPrimitive(int kind) {
    CorlibClasses& c = Corlib();
    Class* k = nullptr;
    switch (kind) {
        case kTypeVoid: k = c.voidClass; break;
        case kTypeBoolean: k = c.boolean; break;
        case kTypeChar: k = c.charClass; break;
        case kTypeI1: k = c.sbyte; break;
        case kTypeU1: k = c.byte; break;
        case kTypeI2: k = c.int16; break;
        case kTypeU2: k = c.uint16; break;
        case kTypeI4: k = c.int32; break;
        case kTypeU4: k = c.uint32; break;
        case kTypeI8: k = c.int64; break;
        case kTypeU8: k = c.uint64; break;
        case kTypeR4: k = c.single; break;
        case kTypeR8: k = c.doubleClass; break;
        case kTypeString: k = c.string; break;
        case kTypeI: k = c.intPtr; break;
        case kTypeU: k = c.uintPtr; break;
        case kTypeObject: k = c.object; break;
        default: break;
    }
    if (!k) RegistrationError("core type not available (runtime not started?)", "");
    return k;
}

Type* ClassType(Class* klass, bool byRef) { return byRef ? &klass->byRefType : &klass->type; }

// For names that must exist: where ClassFromName would return null, this ends the process.
Class* CorlibClass(const char* nameSpace, const char* name) {
    Class* k = ClassFromName(State().corlib, nameSpace, name);
    if (!k) RegistrationError("unknown core class", name);
    return k;
}

// Files one class under its image. A nested one is named with slashes: "Outer/Inner" looks up
// "Outer" in the same namespace and image and keeps "Inner" as its own name, while the map holds
// the full text. The outer class must therefore be registered first.
Class* AddClass(Image* image, const ClassDesc& d) {
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    std::string fullName = d.name;
    Class* declaring = nullptr;
    std::string ownName = fullName;
    size_t slash = fullName.rfind('/');
    if (slash != std::string::npos) {
        std::string outer = fullName.substr(0, slash);
        declaring = ClassFromName(image, d.nameSpace, outer.c_str());
        if (!declaring) RegistrationError("nested class before its declaring class", d.name);
        ownName = fullName.substr(slash + 1);
    }
    if (auto it = image->byName.find(Key(d.nameSpace, fullName)); it != image->byName.end()) {
        // One interface declared by two registrars (a C++ tag each): both tags
        // name the first; its abstract methods are not added again.
        Class* existing = it->second;
        if (!(d.flags & kClassInterface) || !(existing->rtFlags & kRtInterface))
            RegistrationError("class registered twice", d.name);
        if (d.cache) {
            *d.cache = existing;
            // Remembered so that Shutdown can set the caller's variable back to null.
            st.classCaches.push_back(d.cache);
        }
        return existing;
    }
    Class* k = NewClass(image, d.nameSpace, ownName.c_str());
    k->fullName = fullName;
    k->declaringType = declaring;
    k->flags = d.flags;
    k->rtFlags |= d.rtFlags;
    k->instanceSize = d.instanceSize;
    k->valueSize = d.valueSize;
    k->factory = d.factory;
    if (declaring) {
        declaring->nested.push_back(k);
        // The low three bits hold the visibility, so they are replaced as a whole and the other
        // flags are kept.
        k->flags = (k->flags & ~0x7u) | kClassNestedPublic;
    }
    if (d.flags & kClassInterface) {
        k->rtFlags |= kRtInterface;
    } else {
        k->parent = d.parent ? d.parent : Corlib().object;
    }
    // Has to be set before AddField runs for an enum, since that reads the flag to add the header
    // size. The field value__ then lies at offset kObjectHeaderSize, not 0.
    if (d.valueSize || d.enumBase) k->rtFlags |= kRtValueType;
    k->type.kind = (k->rtFlags & kRtValueType) ? kTypeValueType : kTypeClass;
    k->byRefType.kind = k->type.kind;
    if (d.enumBase) {
        k->rtFlags |= kRtEnum;
        k->enumBase = d.enumBase;
        AddField(k, "value__", &d.enumBase->type, 0, kFieldPublic | kFieldSpecialName | kFieldRTSpecialName);
    }
    // ImageGetClass exposes this list by index, in order of registration. Array classes and core
    // generic instances enter neither the list nor the name map.
    image->classes.push_back(k);
    image->byName.emplace(Key(d.nameSpace, fullName), k);
    if (d.cache) {
        *d.cache = k;
        st.classCaches.push_back(d.cache);
    }
    return k;
}

// Takes no lock itself, relying on registration running under the metadata mutex. The state holds
// the record through a unique_ptr, so the raw pointer kept in the class stays good when the vector
// grows.
Field* AddField(Class* klass, const char* name, Type* type, uint32_t memberOffset, uint32_t flags) {
    auto f = std::make_unique<Field>();
    f->name = name;
    f->type = type;
    f->parent = klass;
    f->flags = flags & ~kFieldStatic;
    // A value type's offsets count the header its boxed form has.
    f->offset = memberOffset + ((klass->rtFlags & kRtValueType) ? kObjectHeaderSize : 0);
    Field* raw = f.get();
    klass->fields.push_back(raw);
    State().fields.push_back(std::move(f));
    return raw;
}

// Describes storage that the runtime does not own. The address must stay valid until Shutdown,
// which writes nulls through it where the type holds references.
Field* AddStaticField(Class* klass, const char* name, Type* type, void* address, uint32_t flags) {
    auto f = std::make_unique<Field>();
    f->name = name;
    f->type = type;
    f->parent = klass;
    f->flags = flags | kFieldStatic;
    f->staticAddress = address;
    Field* raw = f.get();
    klass->fields.push_back(raw);
    State().staticRefFields.push_back(raw);  // traced by type; plain values are skipped there
    State().fields.push_back(std::move(f));
    return raw;
}

// An enum's member has the enum as its type; a constant of another class is typed as int32. The
// value is kept in the field record, so no static address is set.
Field* AddConstant(Class* klass, const char* name, int64_t value) {
    auto f = std::make_unique<Field>();
    f->name = name;
    f->type = &klass->type;
    f->parent = klass;
    f->flags = kFieldPublic | kFieldStatic | kFieldLiteral | kFieldHasDefault;
    if (!(klass->rtFlags & kRtEnum)) f->type = &Corlib().int32->type;
    f->constant = value;
    Field* raw = f.get();
    klass->fields.push_back(raw);
    State().fields.push_back(std::move(f));
    return raw;
}

Method* AddMethod(Class* klass, const MethodDesc& d) {
    // An abstract interface method declared again gives back the first one, matched by name and
    // number of parameters.
    if ((klass->rtFlags & kRtInterface) && !d.invoker)
        for (Method* same : klass->methods)
            if (same->name == d.name && static_cast<int>(same->params.size()) == d.paramCount) return same;
    auto m = std::make_unique<Method>();
    m->name = d.name;
    m->klass = klass;
    m->flags = d.flags;
    m->returnType = d.returnType;
    m->returnClass = d.returnType ? d.returnType->klass : nullptr;
    m->params.assign(d.params, d.params + d.paramCount);
    m->invoker = d.invoker;
    m->nativeFunction = d.nativeFunction;
    // The C++ function is copied as raw bytes, so the descriptor need not outlive this call; its
    // size must fit the method's buffer.
    if (d.function) std::memcpy(m->function, d.function, d.functionSize);
    // The class's own body moves to userInvoker and the chain takes its place, so invoking the
    // constructor also runs those of the base classes. A constructor with parameters is left as it
    // is.
    if (m->name == ".ctor" && m->params.empty() && !(m->flags & kMethodStatic)) {
        m->userInvoker = m->invoker;
        m->invoker = &CtorChainInvoker;
    }
    Method* raw = m.get();
    klass->methods.push_back(raw);
    State().methods.push_back(std::move(m));
    return raw;
}

Property* AddProperty(Class* klass, const char* name, Method* getter, Method* setter) {
    auto p = std::make_unique<Property>();
    p->name = name;
    p->parent = klass;
    p->getter = getter;
    p->setter = setter;
    Property* raw = p.get();
    klass->properties.push_back(raw);
    State().properties.push_back(std::move(p));
    return raw;
}

// Finds or makes the instance of a core generic class for the given arguments. The cache is read
// under the lock, so when two threads ask at once through the same cache, the second gets the
// class the first one made.
Class* InflateCorlibClass(const InflateDesc& d) {
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    if (*d.cache) return *d.cache;
    if (!st.corlib) RegistrationError("generic instance made before start-up", d.name);
    Class* definition = ClassFromName(st.corlib, d.nameSpace, d.name);
    if (!definition || !(definition->rtFlags & kRtGeneric)) RegistrationError("no generic definition in the core library", d.name);
    // A member's type may name this instance while its members are added: the
    // same thread finds it in the definition's list.
    for (Class* made : definition->instances)
        if (made->declaringType == d.declaringType &&
            std::equal(made->genericArguments.begin(), made->genericArguments.end(), d.arguments,
                       d.arguments + d.argumentCount))
            return made;
    const char* slash = std::strrchr(d.name, '/');
    Class* k = NewClass(st.corlib, d.nameSpace, slash ? slash + 1 : d.name);
    k->declaringType = d.declaringType;
    k->genericDefinition = definition;
    k->flags = definition->flags;
    k->rtFlags |= kRtInflated | (d.valueSize ? kRtValueType : 0u);
    k->parent = d.valueSize ? Corlib().valueType : Corlib().object;
    k->instanceSize = d.instanceSize;
    k->valueSize = d.valueSize;
    k->factory = d.factory;
    k->genericArguments.assign(d.arguments, d.arguments + d.argumentCount);
    // A generic instance has this kind even when it is a value type, so code that needs to know
    // must test kRtValueType.
    k->type.kind = k->byRefType.kind = kTypeGenericInst;
    definition->instances.push_back(k);
    ClassBuilder b(k);
    d.members(b);
    ComputeLayout(k);
    for (Method* m : k->methods) m->inflated = true;
    // Stored last and with release order, so a thread that reads the cache with acquire order sees
    // members and layout complete. Stored earlier, it would expose a half-built class.
    __atomic_store_n(d.cache, k, __ATOMIC_RELEASE);
    st.classCaches.push_back(d.cache);
    return k;
}

void SetInstantiator(Class* klass, InstantiatorFn instantiator) { klass->instantiator = instantiator; }

// The two flags are opposites here: a generic definition is not inflated, and a method that is not
// a definition counts as an instance.
void SetMethodGeneric(Method* method, bool generic, Class* const* arguments, int argumentCount) {
    method->generic = generic;
    method->inflated = !generic;
    method->genericArguments.assign(arguments, arguments + argumentCount);
}

void SetParent(Class* klass, Class* parent) { klass->parent = parent; }
void AddInterface(Class* klass, Class* interfaceClass) { klass->interfaces.push_back(interfaceClass); }
// memberKind says what `member` points to: 1 a field, 2 a method, 3 a property. The casts rely on
// it. Any other value puts the attribute on the class and ignores `member`.
void AddAttribute(Class* klass, int memberKind, void* member, Class* attribute) {
    switch (memberKind) {
        case 1: static_cast<Field*>(member)->attributes.push_back(attribute); break;
        case 2: static_cast<Method*>(member)->attributes.push_back(attribute); break;
        case 3: static_cast<Property*>(member)->attributes.push_back(attribute); break;
        default: klass->attributes.push_back(attribute); break;
    }
}
// Adds to the bits already present, whereas SetFlags replaces the whole value.
void SetRuntimeFlags(Class* klass, uint32_t set) { klass->rtFlags |= set; }
void SetFlags(Class* klass, uint32_t flags) { klass->flags = flags; }
uint32_t GetFlags(Class* klass) { return klass->flags; }
void SetStaticConstructor(Class* klass, void (*cctor)()) { klass->cctorFunction = cctor; }
void SetTrace(Class* klass, TraceFn trace) { klass->trace = trace; }

}  // namespace detail

ClassBuilder& ClassBuilder::Generic() {
    detail::SetRuntimeFlags(m_Class, kRtGeneric);
    return *this;
}
ClassBuilder& ClassBuilder::Inflated() {
    detail::SetRuntimeFlags(m_Class, kRtInflated);
    return *this;
}
ClassBuilder& ClassBuilder::EngineWrapper() {
    detail::SetRuntimeFlags(m_Class, kRtEngineWrapper);
    return *this;
}

ClassBuilder ImageBuilder::Class(const char* nameSpace, const char* name) {
    // Starts as a bare header with the kRtNoCppType mark, which later makes ComputeLayout take the
    // parent's size and factory.
    detail::ClassDesc d{nameSpace, name, kObjectHeaderSize, 0, kClassPublic, kRtNoCppType, nullptr, nullptr, nullptr, nullptr};
    return ClassBuilder(detail::AddClass(m_Image, d));
}

// Creates the record alone; AddClass files it in an image. Both types point back at the class, so
// a Type pointer is enough to reach it, and the record must stay at its address.
Class* NewClass(Image* image, const char* nameSpace, const char* name) {
    auto k = std::make_unique<Class>();
    k->image = image;
    k->nameSpace = nameSpace ? nameSpace : "";
    k->name = name;
    k->fullName = name;
    k->type.klass = k.get();
    k->byRefType.klass = k.get();
    k->byRefType.byRef = true;
    Class* raw = k.get();
    State().classes.push_back(std::move(k));
    return raw;
}

bool IsReferenceClass(Class* klass) { return !(klass->rtFlags & kRtValueType); }

// Works from the parent down and from embedded values outward, since both contribute reference
// offsets that must be known first.
void ComputeLayout(Class* k) {
    if (k->rtFlags & kRtLayoutDone) return;
    // Set at the start and not at the end, so a class reached again through its own fields returns
    // at once and the recursion ends.
    k->rtFlags |= kRtLayoutDone;
    Class* p = k->parent;
    if (p) ComputeLayout(p);
    // Such a class has no C++ layout of its own: its instances come from the parent's factory at
    // the parent's size.
    if ((k->rtFlags & kRtNoCppType) && p) {
        k->factory = p->factory;
        k->instanceSize = p->instanceSize;
        k->trace = k->trace ? k->trace : p->trace;
        if (p->rtFlags & kRtValueType) k->valueSize = p->valueSize;
    } else if (p && !k->trace) {
        k->trace = p->trace;
    }
    if (p) {
        // Starting from the parent's list makes one list cover the complete object.
        k->refOffsets = p->refOffsets;
        k->rtFlags |= p->rtFlags & (kRtEngineWrapper | kRtString);
    }
    for (Field* f : k->fields) {
        // Statics and constants take up no bytes in an instance; static references are listed in
        // staticRefFields instead.
        if (f->flags & (kFieldStatic | kFieldLiteral)) continue;
        Class* fk = f->type->klass;
        if (f->type->byRef || !fk) continue;
        if (IsReferenceClass(fk)) {
            k->refOffsets.push_back(f->offset);
        } else if (fk != k) {  // a primitive's own value field names its own class
            ComputeLayout(fk);
            // The embedded value has no header, but its offsets count one, so one header size
            // comes off. With a 16-byte header, a struct at offset 24 with a reference at its own
            // offset 24 (byte 8 of the struct) gives 24 + 24 - 16 = 32.
            for (uint32_t o : fk->refOffsets) k->refOffsets.push_back(f->offset + o - kObjectHeaderSize);
        }
    }
    if (!k->refOffsets.empty()) k->rtFlags |= kRtHasRefs;
    bool needsCtor = !(k->rtFlags & (kRtInterface | kRtValueType | kRtArray));
    // The lookup covers this class alone, so the class gets its own constructor even when the
    // parent has one.
    if (needsCtor && !ClassGetMethodFromName(k, ".ctor", 0)) {
        // The descriptor has no invoker. AddMethod installs CtorChainInvoker, so calling the
        // result runs the parent's constructor and nothing else.
        detail::MethodDesc d{};
        d.name = ".ctor";
        d.flags = kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName;
        d.returnType = &Corlib().voidClass->type;
        detail::AddMethod(k, d);
    }
}

// ---------------------------------------------------------------------------
// Class queries

template <class V>
static int CountOf(Class* k, V Class::*member) {
    return k ? static_cast<int>((k->*member).size()) : 0;
}
template <class V>
static auto At(Class* k, V Class::*member, int i) -> typename V::value_type {
    // Shared by the indexed class queries: a null class, a negative index or one past the end
    // gives null.
    if (!k || i < 0 || i >= static_cast<int>((k->*member).size())) return nullptr;
    return (k->*member)[i];
}

// Nested classes are found by their slash form, "Outer/Inner", in the namespace of the outer
// class.
Class* ClassFromName(Image* image, const char* nameSpace, const char* name) {
    if (!image || !name) return nullptr;
    auto it = image->byName.find(Key(nameSpace, name));
    return it == image->byName.end() ? nullptr : it->second;
}
const char* ClassGetName(Class* k) { return k ? k->name.c_str() : nullptr; }
const char* ClassGetNamespace(Class* k) { return k ? k->nameSpace.c_str() : nullptr; }
Class* ClassGetDeclaringType(Class* k) { return k ? k->declaringType : nullptr; }
Class* ClassGetParent(Class* k) { return k ? k->parent : nullptr; }
Image* ClassGetImage(Class* k) { return k ? k->image : nullptr; }
const char* ClassGetAssemblyName(Class* k) { return k && k->image ? k->image->assemblyName.c_str() : nullptr; }
uint32_t ClassGetFlags(Class* k) { return k ? k->flags : 0; }
bool ClassIsValueType(Class* k) { return k && (k->rtFlags & kRtValueType); }
bool ClassIsEnum(Class* k) { return k && (k->rtFlags & kRtEnum); }
bool ClassIsInterface(Class* k) { return k && (k->rtFlags & kRtInterface); }
bool ClassIsAbstract(Class* k) { return k && (k->flags & kClassAbstract); }
bool ClassIsGeneric(Class* k) { return k && (k->rtFlags & kRtGeneric); }
bool ClassIsInflated(Class* k) { return k && (k->rtFlags & kRtInflated); }
bool ClassIsArray(Class* k) { return k && (k->rtFlags & kRtArray); }
Class* ClassGetGenericDefinition(Class* k) { return k ? k->genericDefinition : nullptr; }
int ClassGetGenericArgumentCount(Class* k) { return CountOf(k, &Class::genericArguments); }
Class* ClassGetGenericArgument(Class* k, int i) { return At(k, &Class::genericArguments, i); }

Class* ClassInflate(Class* definition, Class* const* arguments, int argumentCount) {
    if (!definition || !(definition->rtFlags & kRtGeneric) || argumentCount < 0 || (argumentCount && !arguments))
        return nullptr;
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    // A class has one record, so comparing pointers compares the arguments; this form of
    // std::equal also requires equal counts.
    for (Class* made : definition->instances)
        if (std::equal(made->genericArguments.begin(), made->genericArguments.end(), arguments, arguments + argumentCount))
            return made;
    // A combination not made before can come only from the definition's instantiator; without one
    // the result is null.
    return definition->instantiator ? definition->instantiator(arguments, argumentCount) : nullptr;
}

bool ClassImplements(Class* k, Class* iface) {
    if (!k || !iface) return false;
    for (Class* c = k; c; c = c->parent) {
        if (c == iface) return true;
        for (Class* i : c->interfaces)
            if (ClassImplements(i, iface)) return true;
    }
    return false;
}
// A class counts as deriving from itself, which the exception checks rely on to accept
// System.Exception.
bool ClassDerivesFrom(Class* k, Class* parent) {
    if (!k || !parent) return false;
    for (Class* c = k; c; c = c->parent)
        if (c == parent) return true;
    return false;
}
bool ClassIsSubclassOf(Class* k, Class* parent, bool checkInterfaces) {
    if (ClassDerivesFrom(k, parent)) return true;
    return checkInterfaces && ClassImplements(k, parent);
}
uint32_t ClassGetInstanceSize(Class* k) {
    if (!k) return 0;
    ComputeLayout(k);
    return k->instanceSize;
}
uint32_t ClassGetArrayElementSize(Class* k) {
    if (!k) return 0;
    // An array of a reference class holds pointers, however large the objects are; values are
    // stored inline at their full size.
    return IsReferenceClass(k) ? sizeof(void*) : k->valueSize;
}
uint32_t ClassGetValueSize(Class* k) {
    if (!k) return 0;
    ComputeLayout(k);
    // For a reference class this is the part after the object header.
    return (k->rtFlags & kRtValueType) ? k->valueSize : k->instanceSize - kObjectHeaderSize;
}

Class* ClassGetArrayClass(Class* element) {
    if (!element) return nullptr;
    // The acquire pairs with the release store below, so a class seen here without the lock is
    // complete. The second look, under the lock, keeps two threads from making the array class
    // twice.
    if (Class* made = __atomic_load_n(&element->arrayClass, __ATOMIC_ACQUIRE)) return made;
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    if (element->arrayClass) return element->arrayClass;
    std::string name = element->name + "[]";
    Class* a = NewClass(element->image, element->nameSpace.c_str(), name.c_str());
    a->fullName = element->fullName + "[]";
    a->declaringType = nullptr;
    a->parent = st.corlibClasses.array;
    a->elementClass = element;
    // Marked as laid out from the start, so ComputeLayout returns at once and adds neither a
    // constructor nor reference offsets.
    a->rtFlags |= kRtArray | kRtLayoutDone;
    a->flags = kClassPublic | kClassSealed | kClassSerializable;
    a->type.kind = a->byRefType.kind = kTypeSZArray;
    // Counts the part before the first element; the elements come on top of it.
    a->instanceSize = kArrayDataOffset;
    __atomic_store_n(&element->arrayClass, a, __ATOMIC_RELEASE);
    return a;
}
Class* ClassGetElementClass(Class* k) { return k ? k->elementClass : nullptr; }
Class* ClassGetEnumBaseType(Class* k) { return k ? k->enumBase : nullptr; }

int ClassGetMethodCount(Class* k) { return CountOf(k, &Class::methods); }
Method* ClassGetMethod(Class* k, int i) { return At(k, &Class::methods, i); }
int ClassGetFieldCount(Class* k) { return CountOf(k, &Class::fields); }
Field* ClassGetField(Class* k, int i) { return At(k, &Class::fields, i); }
int ClassGetPropertyCount(Class* k) { return CountOf(k, &Class::properties); }
Property* ClassGetProperty(Class* k, int i) { return At(k, &Class::properties, i); }
int ClassGetNestedTypeCount(Class* k) { return CountOf(k, &Class::nested); }
Class* ClassGetNestedType(Class* k, int i) { return At(k, &Class::nested, i); }
int ClassGetInterfaceCount(Class* k) { return CountOf(k, &Class::interfaces); }
Class* ClassGetInterface(Class* k, int i) { return At(k, &Class::interfaces, i); }
int ClassGetAttributeCount(Class* k) { return CountOf(k, &Class::attributes); }
Class* ClassGetAttribute(Class* k, int i) { return At(k, &Class::attributes, i); }

// Starts at the class itself and goes up, so a field hides one of the same name in a parent.
Field* ClassGetFieldFromName(Class* k, const char* name) {
    if (!name) return nullptr;
    for (Class* c = k; c; c = c->parent)
        for (Field* f : c->fields)
            if (f->name == name) return f;
    return nullptr;
}
// Looks in k alone; callers that want inherited methods walk the parents themselves, as
// CtorChainInvoker and InvokeMethodOf do. A negative count accepts the first method of that name.
Method* ClassGetMethodFromName(Class* k, const char* name, int argumentCount) {
    if (!k || !name) return nullptr;
    for (Method* m : k->methods)
        if (m->name == name && (argumentCount < 0 || static_cast<int>(m->params.size()) == argumentCount)) return m;
    return nullptr;
}
Property* ClassGetPropertyFromName(Class* k, const char* name) {
    if (!name) return nullptr;
    for (Class* c = k; c; c = c->parent)
        for (Property* p : c->properties)
            if (p->name == name) return p;
    return nullptr;
}

// An attribute class derived from the one asked for counts as a match.
static bool HasAttribute(const std::vector<Class*>& list, Class* attribute) {
    if (!attribute) return false;
    for (Class* a : list)
        if (ClassDerivesFrom(a, attribute)) return true;
    return false;
}
bool ClassHasAttribute(Class* k, Class* attribute) { return k && HasAttribute(k->attributes, attribute); }

namespace {
[[gnu::noinline]] Object* MakeSystemType(Class* k) {
    RuntimeState& st = State();
    // The type class's static constructor first: constructors take the
    // metadata lock themselves (array classes), so running one under it
    // would take the two locks in both orders.
    ClassInit(st.corlibClasses.type);
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    // Tested again because another thread may have made the object while this one waited for the
    // lock.
    if (!k->systemType) {
        auto* t = static_cast<TypeObject*>(ConstructObject(st.corlibClasses.type));
        // Set before the pointer is published, so the lock-free reader in ClassGetSystemType does
        // not see an object without its class.
        t->m_Class = k;
        __atomic_store_n(&k->systemType, t, __ATOMIC_RELEASE);  // a root: traced from the class list
    }
    return k->systemType;
}
}  // namespace

Object* ClassGetSystemType(Class* k) {
    if (!k) return nullptr;
    // Made once and never replaced: typeof(T) in a hot loop takes no lock.
    if (TypeObject* made = __atomic_load_n(&k->systemType, __ATOMIC_ACQUIRE)) return made;
    return MakeSystemType(k);
}
void ClassSetHostData(Class* k, const void* data, uint64_t stamp) {
    if (!k) return;
    k->hostData.store(data, std::memory_order_relaxed);
    // The stamp goes last with release order: a reader that finds it with acquire order also sees
    // the data stored before it.
    k->hostStamp.store(stamp, std::memory_order_release);
}
const void* ClassGetHostData(Class* k, uint64_t stamp) {
    // Stamp 0 is refused, so it cannot mark real data. Data stored under a different stamp counts
    // as absent.
    if (!k || stamp == 0 || k->hostStamp.load(std::memory_order_acquire) != stamp) return nullptr;
    return k->hostData.load(std::memory_order_relaxed);
}

const void* SystemTypeGetHostData(Object* systemType, uint64_t stamp) {
    return ClassGetHostData(ClassFromSystemType(systemType), stamp);
}

Class* ClassFromSystemType(Object* systemType) {
    if (!systemType) return nullptr;
    Class* typeClass = detail::ClassCache<TypeObject>::value;  // System.Type, without the state's guard
    // An exact match is settled without walking the parents. The test must come before the cast,
    // since any object may be passed in.
    if (systemType->GetClass() != typeClass && !ClassDerivesFrom(systemType->GetClass(), typeClass)) return nullptr;
    return static_cast<TypeObject*>(systemType)->m_Class;
}

// States are 0 not started, 1 running and 2 done. Another thread waits on the mutex until the
// constructor has ended, while the same thread passes the recursive lock, sees 1 and returns. If
// A's constructor touches B and B's touches A, the inner call for A returns at once and B goes on
// with A partly initialised.
void ClassInit(Class* k) {
    if (!k || k->cctorState.load(std::memory_order_acquire) == 2) return;
    static std::recursive_mutex cctorMutex;
    std::lock_guard<std::recursive_mutex> lock(cctorMutex);
    if (k->cctorState.load() != 0) return;  // done, or running further up this thread
    k->cctorState.store(1);
    // Setting the state in a destructor covers a constructor that throws; it counts as done and is
    // not run a second time.
    struct Done {
        Class* k;
        ~Done() { k->cctorState.store(2, std::memory_order_release); }
    } done{k};
    if (k->cctorFunction) k->cctorFunction();
}

// ---------------------------------------------------------------------------
// Types

Type* ClassGetType(Class* k) { return k ? &k->type : nullptr; }
Type* ClassGetByRefType(Class* k) { return k ? &k->byRefType : nullptr; }
Class* ClassFromType(Type* t) { return t ? t->klass : nullptr; }
// Goes down one level only: for N.A[][] the result is N.A[].
Class* TypeGetClassOrElementClass(Type* t) {
    if (!t) return nullptr;
    return (t->klass->rtFlags & kRtArray) ? t->klass->elementClass : t->klass;
}
int TypeGetKind(Type* t) {
    if (!t) return 0;
    // By-reference hides the kind underneath; ClassFromType still leads to the class.
    return t->byRef ? kTypeByRef : t->kind;
}
bool TypeIsByRef(Type* t) { return t && t->byRef; }
// The text is allocated with strdup and belongs to the caller, who releases it with free. A
// by-reference type ends in '&', as in "N.A&".
char* TypeGetName(Type* t) {
    if (!t) return nullptr;
    std::string s;
    AppendTypeName(s, t->klass);
    if (t->byRef) s += '&';
    return strdup(s.c_str());
}

// ---------------------------------------------------------------------------
// Methods

const char* MethodGetName(Method* m) { return m ? m->name.c_str() : nullptr; }
int MethodGetArgumentCount(Method* m) { return m ? static_cast<int>(m->params.size()) : 0; }
Type* MethodGetArgumentType(Method* m, int i) {
    if (!m || i < 0 || i >= static_cast<int>(m->params.size())) return nullptr;
    return m->params[i];
}
Type* MethodGetReturnType(Method* m) { return m ? m->returnType : nullptr; }
Class* MethodGetClass(Method* m) { return m ? m->klass : nullptr; }
uint32_t MethodGetFlags(Method* m) { return m ? m->flags : 0; }
bool MethodIsInstance(Method* m) { return m && !(m->flags & kMethodStatic); }
bool MethodIsGeneric(Method* m) { return m && m->generic; }
bool MethodIsInflated(Method* m) { return m && m->inflated; }
int MethodGetGenericArgumentCount(Method* m) { return m ? static_cast<int>(m->genericArguments.size()) : 0; }
Class* MethodGetGenericArgument(Method* m, int i) {
    if (!m || i < 0 || i >= static_cast<int>(m->genericArguments.size())) return nullptr;
    return m->genericArguments[i];
}
bool MethodHasAttribute(Method* m, Class* attribute) { return m && HasAttribute(m->attributes, attribute); }

// Searches from the object's actual class upward, so the most derived implementation wins. A
// method that is neither virtual, abstract nor an interface's is returned unchanged.
Method* ObjectGetVirtualMethod(Object* object, Method* method) {
    if (!object || !method) return method;
    if (!(method->flags & (kMethodVirtual | kMethodAbstract)) && !(method->klass->rtFlags & kRtInterface)) return method;
    for (Class* c = object->GetClass(); c; c = c->parent) {
        for (Method* m : c->methods) {
            if (m == method) return m;
            // A match needs a body, so an abstract redeclaration is passed over, and equal
            // parameter types, so F(int) is not taken for F(string).
            if (m->invoker && !(m->flags & kMethodStatic) && m->name == method->name && SameTypes(m, method)) return m;
        }
    }
    // Nothing was found, so the caller gets its own method back; ResolveTarget raises the
    // missing-method exception if that has no invoker.
    return method;
}

// ---------------------------------------------------------------------------
// Fields and properties

const char* FieldGetName(Field* f) { return f ? f->name.c_str() : nullptr; }
uint32_t FieldGetFlags(Field* f) { return f ? f->flags : 0; }
Class* FieldGetParent(Field* f) { return f ? f->parent : nullptr; }
uint32_t FieldGetOffset(Field* f) { return f ? f->offset : 0; }
Type* FieldGetType(Field* f) { return f ? f->type : nullptr; }
bool FieldHasAttribute(Field* f, Class* attribute) { return f && HasAttribute(f->attributes, attribute); }
void* FieldGetStaticAddress(Field* f) { return f ? f->staticAddress : nullptr; }
// A null field gives 0, the same as a constant whose value is 0.
int64_t FieldGetConstant(Field* f) { return f ? f->constant : 0; }

const char* PropertyGetName(Property* p) { return p ? p->name.c_str() : nullptr; }
Method* PropertyGetGetMethod(Property* p) { return p ? p->getter : nullptr; }
Method* PropertyGetSetMethod(Property* p) { return p ? p->setter : nullptr; }
Class* PropertyGetParent(Property* p) { return p ? p->parent : nullptr; }

}  // namespace script
