/*
 * Runs an object's own Transfer routine against an in-memory tree, so tests can inspect what was
 * written or feed in stored data. TransferRoot puts the root node on a stack and calls the object.
 * While writing or reading, every named field pushes its node, calls made by nested objects apply
 * to the top of the stack, and the node is popped afterwards. The C++ type of a field selects its
 * handling at compile time. To read back a written tree, pass its Root to SetStored on a second
 * instance in read mode.
 */
#pragma once

// A small recording transfer for manager tests, standing in for the engine's
// transfer backends: it speaks the calls the classes' Transfer routines make
// (TransferRoot, Transfer(field, name[, metaFlags]), Align, SetVersion,
// IsReading, IsWriting, IsRemapPPtrTransfer, IsVersionSmallerOrEqual,
// GetFlags) and works on a tree of named fields instead of bytes.
//
//   Write:  the object's fields become a FieldNode tree (names, type names,
//           versions, meta flags, alignment marks, values).
//   Read:   fields are looked up by name in a given tree, as the converting
//           read does: missing fields keep their values, renamed fields are
//           found under their old names through the rename table, and the
//           stored node's version answers IsVersionSmallerOrEqual.
//   Remap:  only PPtr fields are visited; each id goes through a callback
//           that may replace it.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Strings/ConstantString.h"
#include "Runtime/Strings/CoreString.h"

// Which value member counts depends on the type: integer for whole numbers, bools, type ids and
// references, real for floating point, text for strings, and children for structs and containers.
struct FieldNode
{
    std::string name;
    std::string type;
    // A class that does not call SetVersion while writing keeps version 1.
    int version = 1;
    int metaFlags = 0;
    bool alignedAfter = false;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<FieldNode> children;

    // Returns the first match or null. Container elements all share the name "data", so a lookup
    // by name reaches only the first. The pointer goes stale once children grows.
    const FieldNode* Child(const std::string& n) const
    {
        for (const FieldNode& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    FieldNode* Child(const std::string& n)
    {
        for (FieldNode& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    std::vector<std::string> ChildNames() const
    {
        std::vector<std::string> out;
        for (const FieldNode& c : children)
            out.push_back(c.name);
        return out;
    }
    // Builders for stored data in tests.
    static FieldNode Int(const std::string& n, int64_t v, const std::string& t = "int")
    {
        // Values go into integer, so t should not be "float" or "double": Read would then take the
        // value from real, which is 0 here.
        FieldNode f;
        f.name = n;
        f.type = t;
        f.integer = v;
        return f;
    }
    static FieldNode Real(const std::string& n, double v)
    {
        FieldNode f;
        f.name = n;
        f.type = "float";
        f.real = v;
        return f;
    }
    static FieldNode String(const std::string& n, const std::string& v)
    {
        FieldNode f;
        f.name = n;
        f.type = "string";
        f.text = v;
        return f;
    }
    static FieldNode Vector(const std::string& n, std::vector<FieldNode> elements)
    {
        FieldNode f;
        f.name = n;
        f.type = "vector";
        // Elements take the name that writing gives them; whatever names the caller set are lost.
        for (FieldNode& e : elements)
            e.name = "data";
        f.children = std::move(elements);
        return f;
    }
    static FieldNode StringVector(const std::string& n, const std::vector<std::string>& values)
    {
        std::vector<FieldNode> elements;
        for (const std::string& v : values)
            elements.push_back(String("data", v));
        return Vector(n, elements);
    }
    // The type name t matters when reading, as it is the parent half of the key in the rename
    // table.
    static FieldNode Struct(const std::string& n, const std::string& t, std::vector<FieldNode> children)
    {
        FieldNode f;
        f.name = n;
        f.type = t;
        f.children = std::move(children);
        return f;
    }
};

// (parent type name, current field name) -> older names.
typedef std::map<std::pair<std::string, std::string>, std::set<std::string>> RenameTable;

// True for classes with a static GetTypeString(). Such a class is handled through its own Transfer
// routine and not as a container.
template <class T, class = void>
struct HasTypeString : std::false_type
{
};
template <class T>
struct HasTypeString<T, std::void_t<decltype(T::GetTypeString())>> : std::true_type
{
};

template <class T>
struct IsStdPair : std::false_type
{
};
template <class K, class V>
struct IsStdPair<std::pair<K, V>> : std::true_type
{
};

template <class T>
struct IsPPtr : std::false_type
{
};
template <class T>
struct IsPPtr<PPtr<T>> : std::true_type
{
};

// The mode is fixed for the life of the object. Field transfers need a frame on the stack, so they
// are valid only inside TransferRoot.
class RecordingTransfer
{
public:
    enum Mode
    {
        kWrite,
        kRead,
        kRemap,
    };

    explicit RecordingTransfer(Mode mode, uint32_t flags = 0) : m_Mode(mode), m_Flags(flags) {}

    // Write: the tree recorded so far. Read: the tree to read from.
    FieldNode& Root() { return m_Root; }
    void SetStored(const FieldNode& root) { m_Root = root; }
    // Keeps only the pointer, so the table must outlive the reads. Null means no renames.
    void SetRenames(const RenameTable* renames) { m_Renames = renames; }
    // Remap: called with each reference id; answers the id to store.
    std::function<int32_t(int32_t)> remap;
    // Ids as they were before remapping, in the order of the visit, with zeros and duplicates
    // included. They add up over several TransferRoot calls.
    std::vector<int32_t> visitedIDs;

    template <class T>
    void TransferRoot(T& object, const char* typeName)
    {
        // Only writing starts a new tree; reading needs the stored one left in place.
        if (m_Mode == kWrite)
        {
            m_Root = FieldNode();
            m_Root.name = "Base";
            m_Root.type = typeName;
        }
        m_Stack.assign(1, Frame{&m_Root, typeName});
        object.Transfer(*this);
        m_Stack.clear();
    }

    bool IsReading() const { return m_Mode == kRead; }
    bool IsWriting() const { return m_Mode == kWrite; }
    bool IsRemapPPtrTransfer() const { return m_Mode == kRemap; }
    uint32_t GetFlags() const { return m_Flags; }
    // Reading: the stored version of the node being read is at most v.
    bool IsVersionSmallerOrEqual(int v) const
    {
        // False in the other modes, so conversion code guarded by this runs only on stored data. A
        // node of version 2 answers false for v = 1 and true for v = 2.
        return m_Mode == kRead && Top().node != nullptr && Top().node->version <= v;
    }
    void SetVersion(int v)
    {
        if (m_Mode == kWrite && Top().node != nullptr)
            Top().node->version = v;
    }
    void Align()
    {
        // Marks the field written last at this level, and does nothing when no field has been
        // written yet.
        if (m_Mode == kWrite && Top().node != nullptr && !Top().node->children.empty())
            Top().node->children.back().alignedAfter = true;
    }

    template <class T>
    void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        if (m_Mode == kRemap)
        {
            // Remapping needs neither names nor nodes, so it leaves before the stack is touched.
            Remap(value);
            return;
        }
        if (m_Mode == kWrite)
        {
            FieldNode node;
            node.name = name;
            node.metaFlags = metaFlags;
            Top().node->children.push_back(node);
            // Refers to the copy inside the tree. Nested writes grow this node's own children and
            // not the parent's list, so the reference holds until Write returns.
            FieldNode& added = Top().node->children.back();
            // The type name may stay empty, since only Find uses it and writing does not call
            // Find.
            m_Stack.push_back(Frame{&added, ""});
            Write(value, added);
            m_Stack.pop_back();
            return;
        }
        const FieldNode* stored = Find(name);
        if (stored == nullptr)
            return;
        // The cast is needed because writing uses the same frame type; reading does not change the
        // node.
        m_Stack.push_back(Frame{const_cast<FieldNode*>(stored), stored->type});
        Read(value, *stored);
        m_Stack.pop_back();
    }

private:
    struct Frame
    {
        FieldNode* node;
        // Kept apart from the node's own type, because the root and map entries are looked up
        // under a name given by the code.
        std::string typeName;
    };
    Frame& Top() { return m_Stack.back(); }
    const Frame& Top() const { return m_Stack.back(); }

    const FieldNode* Find(const char* name) const
    {
        const Frame& f = Top();
        if (f.node == nullptr)
            return nullptr;
        // A field stored under its current name wins over one under an old name.
        if (const FieldNode* c = f.node->Child(name))
            return c;
        if (m_Renames != nullptr)
        {
            // If the table maps ("Foo", "b") to {"a"}, asking a Foo node for "b" when it holds
            // only "a" returns "a". With several old names present, the first in stored order is
            // taken.
            RenameTable::const_iterator it = m_Renames->find(std::make_pair(f.typeName, std::string(name)));
            if (it != m_Renames->end())
                for (const FieldNode& c : f.node->children)
                    if (it->second.count(c.name) != 0)
                        return &c;
        }
        return nullptr;
    }

    // --- type names
    template <class T>
    static std::string ScalarTypeName()
    {
        // Names are chosen by exact type. Read tests for "float" and "double", so those two must
        // match what it expects.
        if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else if constexpr (std::is_same_v<T, double>)
            return "double";
        else if constexpr (std::is_same_v<T, int32_t>)
            return "int";
        else if constexpr (std::is_same_v<T, uint32_t>)
            return "unsigned int";
        else if constexpr (std::is_same_v<T, int64_t>)
            return "SInt64";
        else if constexpr (std::is_same_v<T, uint64_t>)
            return "UInt64";
        else if constexpr (std::is_same_v<T, uint8_t>)
            return "UInt8";
        else if constexpr (std::is_same_v<T, int8_t>)
            return "SInt8";
        else if constexpr (std::is_same_v<T, int16_t>)
            return "SInt16";
        else
            return "UInt16";
    }

    // --- writing
    template <class T>
    void Write(T& value, FieldNode& node)
    {
        if constexpr (std::is_arithmetic_v<T>)
        {
            node.type = ScalarTypeName<T>();
            // An unsigned 64-bit value above the signed maximum is held as a negative number, and
            // the cast back in Read restores it.
            if constexpr (std::is_floating_point_v<T>)
                node.real = double(value);
            else
                node.integer = int64_t(value);
        }
        else if constexpr (std::is_same_v<T, CoreString>)
        {
            node.type = "string";
            // Copies by length, so zero characters inside the string survive.
            node.text.assign(value.c_str(), value.size());
        }
        else if constexpr (std::is_same_v<T, ConstantString>)
        {
            node.type = "string";
            node.text = value.c_str();
        }
        else if constexpr (std::is_same_v<T, const TypeRecord*>)
        {
            node.type = "Type*";
            // Null is stored as -1, which Read turns back into null.
            node.integer = value != nullptr ? value->persistentId : -1;
        }
        else if constexpr (IsPPtr<T>::value)
        {
            node.type = "PPtr";
            node.integer = value.GetInstanceID();
        }
        else if constexpr (HasTypeString<T>::value)
        {
            node.type = T::GetTypeString();
            // The node is already on top of the stack, so the fields of the nested object become
            // its children.
            value.Transfer(*this);
        }
        else if constexpr (IsStdPair<T>::value)
            WritePair(value, node);
        else
            WriteContainer(value, node);
    }

    // The node must be on top of the stack before this call, because the two halves are added to
    // the top frame and not to the node passed in.
    template <class K, class V>
    void WritePair(std::pair<K, V>& p, FieldNode& node)
    {
        node.type = "pair";
        K key = p.first;
        Transfer(key, "first");
        Transfer(p.second, "second");
    }

    template <class C>
    void WriteContainer(C& container, FieldNode& node)
    {
        typedef typename C::value_type E;
        if constexpr (IsMap<C>::value)
        {
            node.type = "map";
            for (auto& entry : container)
            {
                // Keys inside a map are const while Transfer takes a changeable reference, so both
                // halves are copied. Writing changes nothing in them that would have to go back.
                typename C::key_type key = entry.first;
                typename C::mapped_type mapped = entry.second;
                std::pair<typename C::key_type, typename C::mapped_type> p(key, mapped);
                // The element is added first, so the frame points to the node in the tree. Adding
                // the next one may move the nodes, but this frame is gone by then.
                node.children.emplace_back();
                FieldNode& element = node.children.back();
                element.name = "data";
                m_Stack.push_back(Frame{&element, ""});
                WritePair(p, element);
                m_Stack.pop_back();
            }
        }
        else
        {
            node.type = "vector";
            // Binds elements by reference, so the container must hand out changeable ones;
            // std::set and std::vector<bool> do not.
            for (E& element : container)
            {
                // Elements go in as fields named "data".
                Transfer(element, "data");
            }
        }
    }

    // --- reading
    template <class T>
    void Read(T& value, const FieldNode& node)
    {
        if constexpr (std::is_same_v<T, bool>)
            value = node.integer != 0;
        else if constexpr (std::is_arithmetic_v<T>)
        {
            // The stored type decides, not the type being read: a stored float 2.7 read into an
            // int gives 2, and a stored int 3 read into a float gives 3.0.
            if (node.type == "float" || node.type == "double")
                value = T(node.real);
            else
                value = T(node.integer);
        }
        else if constexpr (std::is_same_v<T, CoreString>)
            value.assign(node.text.data(), node.text.size());
        else if constexpr (std::is_same_v<T, ConstantString>)
            value.Assign(node.text.c_str(), kMemString);
        else if constexpr (std::is_same_v<T, const TypeRecord*>)
        {
            int32_t id = int32_t(node.integer);
            if (id == -1)
                value = nullptr;
            else
            {
                // An id without a registered type goes to the fallback below and is not treated
                // like -1.
                value = TypeRegistry::FindTypeByPersistentID(id);
                if (value == nullptr)
                    value = TypeRegistry::FindOrCreateUnregisteredType(id);
            }
        }
        else if constexpr (IsPPtr<T>::value)
            value = T(int32_t(node.integer));
        else if constexpr (HasTypeString<T>::value)
            value.Transfer(*this);
        else
            ReadContainer(value, node);
    }

    template <class C>
    void ReadContainer(C& container, const FieldNode& node)
    {
        // Stored contents replace the old ones, so an empty stored container empties this one. A
        // missing field does not get here and keeps its elements.
        container.clear();
        if constexpr (IsMap<C>::value)
        {
            for (const FieldNode& element : node.children)
            {
                // Starts from zero values, which remain if the stored entry lacks "first" or
                // "second".
                typename C::key_type key{};
                typename C::mapped_type mapped{};
                m_Stack.push_back(Frame{const_cast<FieldNode*>(&element), "pair"});
                Transfer(key, "first");
                Transfer(mapped, "second");
                m_Stack.pop_back();
                // In a map with unique keys, a repeated key keeps the value that was stored first.
                container.insert(std::make_pair(key, mapped));
            }
        }
        else
        {
            typedef typename C::value_type E;
            for (const FieldNode& element : node.children)
            {
                // The element is created with its defaults and read in place, so fields missing
                // from the stored element keep those defaults.
                container.push_back(E());
                // The node is pushed directly; a lookup by name would find the first "data" child
                // for every element.
                m_Stack.push_back(Frame{const_cast<FieldNode*>(&element), element.type});
                ReadElement(container.back(), element);
                m_Stack.pop_back();
            }
        }
    }

    template <class E>
    void ReadElement(E& value, const FieldNode& element)
    {
        Read(value, element);
    }

    // Pairs need this overload because Read has no branch for them and would take a pair for a
    // container.
    template <class E, class F>
    void ReadElement(std::pair<E, F>& value, const FieldNode&)
    {
        Transfer(value.first, "first");
        Transfer(value.second, "second");
    }

    // --- remapping: only references
    template <class T>
    void Remap(T& value)
    {
        if constexpr (IsPPtr<T>::value)
        {
            // The old id is recorded even when no callback is set. With a callback that turns 5
            // into 8, the list gets 5 and the field gets 8.
            visitedIDs.push_back(value.GetInstanceID());
            if (remap)
                value = T(remap(value.GetInstanceID()));
        }
        else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, CoreString> ||
                           std::is_same_v<T, ConstantString> || std::is_same_v<T, const TypeRecord*>)
        {
        }
        else if constexpr (HasTypeString<T>::value)
            value.Transfer(*this);
        else if constexpr (IsMap<T>::value)
        {
            // Only the mapped values are visited; references used as map keys are neither recorded
            // nor replaced.
            for (auto& entry : value)
                Remap(entry.second);
        }
        else
        {
            for (auto& element : value)
                RemapElement(element);
        }
    }
    template <class E>
    void RemapElement(E& e)
    {
        Remap(e);
    }
    // Both halves of a pair are visited, unlike in a map. This serves containers that hold pairs.
    template <class E, class F>
    void RemapElement(std::pair<E, F>& e)
    {
        Remap(e.first);
        Remap(e.second);
    }

    // Tells maps from other containers by their mapped_type. It may stand after its uses, because
    // member function bodies are compiled as if the class were already complete.
    template <class C, class = void>
    struct IsMap : std::false_type
    {
    };
    template <class C>
    struct IsMap<C, std::void_t<typename C::mapped_type>> : std::true_type
    {
    };

    Mode m_Mode;
    uint32_t m_Flags;
    // The frames on the stack point into this tree, so it must not be replaced while a transfer is
    // running.
    FieldNode m_Root;
    std::vector<Frame> m_Stack;
    const RenameTable* m_Renames = nullptr;
};
