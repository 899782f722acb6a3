#pragma once
// Collections that save themselves as a data-node subtree: a list (one
// entry child per element, the element under the value name) and a
// dictionary (one entry child per pair, key and value under their names).
// Elements, keys and values go through DataNode::WriteValue/ReadValue, so a
// tree read back from JSON text parses its strings on the way.
//
// They live beside the tree (not in game/shared) because the shared helpers
// sit below the data layer.
#include <algorithm>
#include <utility>
#include <vector>

#include "game/data/DataNode.h"

namespace zz::game {

template <class T>
class DataNodeList : public IDataNodeSerializable {
public:
    DataNodeList() = default;
    DataNodeList(std::initializer_list<T> items) : items_(items) {}

    void Add(T item) { items_.push_back(std::move(item)); }
    size_t Count() const { return items_.size(); }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    std::vector<T>& Items() { return items_; }
    const std::vector<T>& Items() const { return items_; }
    void Clear() { items_.clear(); }

    void Write(DataNode& node) const override { DataNode::WriteList(items_, node); }
    void Read(DataNode& node) override { DataNode::ReadList(items_, node); }

private:
    std::vector<T> items_;
};

// Pairs in insertion order (the order they are enumerated and written in);
// adding a key already present raises the argument error.
template <class K, class V>
class DataNodeDictionary : public IDataNodeSerializable {
public:
    void Add(K key, V value) {
        if (Find(key)) throw ArgumentError("An item with the same key has already been added.");
        entries_.emplace_back(std::move(key), std::move(value));
    }
    const V* Find(const K& key) const {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool TryGetValue(const K& key, V& out) const {
        const V* v = Find(key);
        if (v) out = *v;
        return v != nullptr;
    }
    size_t Count() const { return entries_.size(); }
    const std::vector<std::pair<K, V>>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    void Write(DataNode& node) const override {
        for (size_t i = 0; i < entries_.size(); ++i) {
            DataNodeRef entry = node.AddChild(kDataNodeEntryName);
            DataNode::WriteValue(*entry, kDataNodeKeyName, entries_[i].first);
            DataNode::WriteValue(*entry, kDataNodeValueName, entries_[i].second);
        }
    }
    void Read(DataNode& node) override {
        for (const DataNodeRef& child : node.Children()) {
            if (child->Name() != kDataNodeEntryName) continue;
            K key = DataNode::ReadValue<K>(*child, kDataNodeKeyName);
            V value = DataNode::ReadValue<V>(*child, kDataNodeValueName);
            Add(std::move(key), std::move(value));
        }
    }

private:
    std::vector<std::pair<K, V>> entries_;
};

} // namespace zz::game
