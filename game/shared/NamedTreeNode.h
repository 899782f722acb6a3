#pragma once

// NamedTreeNode<T>: a tree whose nodes carry a name and a value and keep
// their children grouped by name, groups in the order their names first got
// a child. Several children may share a name; lookups give the first added
// under it, or the whole group. A group stays (possibly empty) once made, so
// a node that had children is never a leaf again. Nodes are shared
// (std::shared_ptr): a node added to a second parent stays in the first.
// Plain object, no engine; errors are the class library's kinds.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
template <class T> class NamedTreeNode : public std::enable_shared_from_this<NamedTreeNode<T>>
{
public:
    using Node = NamedTreeNode<T>;
    using NodePtr = std::shared_ptr<Node>;
    using Group = std::vector<NodePtr>;
    using Groups = std::vector<std::pair<std::string, Group>>;

    static NodePtr Create(std::string name) { return NodePtr(new Node(std::move(name), T{})); }
    static NodePtr Create(std::string name, T value) { return NodePtr(new Node(std::move(name), std::move(value))); }

    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const T& GetValue() const { return m_Value; }
    void SetValue(T value) { m_Value = std::move(value); }
    Node* GetParent() const { return m_Parent; }
    void SetParent(Node* parent) { m_Parent = parent; }
    const Groups& GetChildMap() const { return m_Children; }

    bool IsRoot() const { return m_Parent == nullptr; }
    bool IsLeaf() const { return m_Children.empty(); }
    int32_t Depth() const { return m_Parent == nullptr ? 0 : m_Parent->Depth() + 1; }

    // A null node raises null-reference.
    NodePtr AddChild(NodePtr node)
    {
        if (!node)
            script::RaiseNullReference(nullptr);
        node->m_Parent = this;
        Group* group = Find(node->m_Name);
        if (group == nullptr)
        {
            m_Children.emplace_back(node->m_Name, Group{});
            group = &m_Children.back().second;
        }
        group->push_back(node);
        return node;
    }
    NodePtr AddChild(std::string name, T value) { return AddChild(Create(std::move(name), std::move(value))); }

    // False when the name has no group, else whether the node was in it. The
    // group stays, the node keeps its parent reference.
    bool RemoveChild(const NodePtr& node)
    {
        if (!node)
            script::RaiseNullReference(nullptr);
        Group* group = Find(node->m_Name);
        if (group == nullptr)
            return false;
        for (auto it = group->begin(); it != group->end(); ++it)
            if (*it == node)
            {
                group->erase(it);
                return true;
            }
        return false;
    }

    // The first child of the name: argument error (message: the name) for
    // an unknown name, index-out-of-range for an emptied group.
    const NodePtr& operator[](const std::string& name) const
    {
        const Group* group = Find(name);
        if (group == nullptr)
            script::RaiseArgument(name.c_str(), nullptr);
        return First(*group);
    }
    bool TryGetChild(const std::string& name, NodePtr& node) const
    {
        const Group* group = Find(name);
        if (group == nullptr)
        {
            node = nullptr;
            return false;
        }
        node = First(*group);
        return true;
    }
    // Null when the name has no group.
    const Group* GetChildren(const std::string& name) const { return Find(name); }
    bool TryGetChildren(const std::string& name, const Group*& group) const
    {
        group = Find(name);
        return group != nullptr;
    }

    static constexpr const char* kNoValueText = "<no value>";
    // The value's text; the placeholder for a none (null) value.
    std::string ToString() const
    {
        if constexpr (std::is_pointer_v<T>)
            return m_Value == nullptr ? kNoValueText : "<object>";
        else if constexpr (std::is_arithmetic_v<T>)
            return std::to_string(m_Value);
        else if constexpr (std::is_convertible_v<T, std::string>)
            return std::string(m_Value);
        else
            return kNoValueText;
    }

    // The groups in order, as (name, children) pairs.
    typename Groups::const_iterator begin() const { return m_Children.begin(); }
    typename Groups::const_iterator end() const { return m_Children.end(); }

private:
    NamedTreeNode(std::string name, T value) : m_Name(std::move(name)), m_Value(std::move(value)) {}

    Group* Find(const std::string& name)
    {
        for (auto& [key, group] : m_Children)
            if (key == name)
                return &group;
        return nullptr;
    }
    const Group* Find(const std::string& name) const { return const_cast<NamedTreeNode*>(this)->Find(name); }
    static const NodePtr& First(const Group& group)
    {
        if (group.empty())
            script::RaiseIndexOutOfRange();
        return group.front();
    }

    std::string m_Name;
    T m_Value;
    Node* m_Parent = nullptr;
    Groups m_Children;
};

// The walk over one node's groups: (name, children) pairs in their order.
template <class T> using NamedTreeNodeEnumerator = typename NamedTreeNode<T>::Groups::const_iterator;
} // namespace zz::game
