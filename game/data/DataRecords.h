#pragma once
// Small records of the data-node and key-value-archive layers: the patch
// flow's version record and manifest (moved through the JSON serializer),
// the read-only manifest source and string-row views, one keyed-archive
// record, and an inert service.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine-api/Color.h"
#include "game/data/DataNode.h"
#include "game/data/KeyValueArchive.h"

namespace zz::game {

// A dictionary in insertion order with exact keys; a repeated key raises the
// duplicate-key error and keeps what was added before.
template <class V>
class OrderedTable {
public:
    size_t Count() const { return entries_.size(); }
    V* Find(TextView key) {
        auto it = index_.find(Text(key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(TextView key) const { return const_cast<OrderedTable*>(this)->Find(key); }
    void Add(TextView key, V value) {
        Text k(key);
        if (index_.count(k)) throw DuplicateKeyError("An item with the same key has already been added.");
        index_.emplace(k, entries_.size());
        entries_.emplace_back(std::move(k), std::move(value));
    }
    const std::vector<std::pair<Text, V>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<Text, V>> entries_;
    std::unordered_map<Text, size_t> index_;
};

using NullableString = std::optional<Text>;

class PatchVersionInfo final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;

    NullableString version = Text();  // null when absent on reading
    Text marker;

    static const char16_t* const kVersionKey;
    static const char16_t* const kMarkerKey;
};

class PatchManifestEntry final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    // Equal size and crc; names are not compared.
    bool operator==(const PatchManifestEntry& o) const { return crc == o.crc && size == o.size; }

    Text name;  // the node's name, not an attribute
    int64_t size = 0;
    int32_t crc = 0;

    static const char16_t* const kSizeKey;
    static const char16_t* const kCrcKey;
};

class PatchManifest final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    OrderedTable<PatchManifestEntry>& Entries() { return entries_; }
    const OrderedTable<PatchManifestEntry>& Entries() const { return entries_; }
    const PatchManifestEntry* TryGetEntry(TextView name) const { return entries_.Find(name); }

    NullableString version = Text();

    static const char16_t* const kVersionKey;
    static const char16_t* const kEntriesKey;
    static const char16_t* const kDefaultVersion;

private:
    OrderedTable<PatchManifestEntry> entries_;
};

class ManifestSourceEntry final : public IDataNodeSerializable {
public:
    // Read only: writing raises the not-supported error.
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    PatchManifestEntry ToManifestEntry() const;

    Text name;
    int64_t size = 0;
    NullableString hash;
    NullableString path;
};

class ManifestSource final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    // Each entry converted under its key; the manifest's version is null.
    PatchManifest ToManifest() const;
    const OrderedTable<ManifestSourceEntry>& Entries() const { return entries_; }

private:
    OrderedTable<ManifestSourceEntry> entries_;
};

class StringRow final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    const NullableString& Get(int i) const { return fields_[i]; }
    void Set(int i, NullableString v) { fields_[i] = std::move(v); }

private:
    NullableString fields_[7];
};

class StringRowTable final : public IDataNodeSerializable {
public:
    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
    // The first row whose first three fields equal the texts; null if none.
    const StringRow* Find(TextView first, TextView second, TextView third) const;
    std::vector<StringRow>& Rows() { return rows_; }

private:
    std::vector<StringRow> rows_;
};

class TenFieldArchiveRecord {
public:
    static TenFieldArchiveRecord FromText(const Text& text);
    void Serialize(KeyValueArchive& archive);

    Text text1;
    Text text2;
    float value1 = 0;
    bool flag1 = false;
    bool flag2 = false;
    ZazavEngine::Color color{0, 0, 0, 0};
    float value2 = 0;
    float value3 = 0;
    float value4 = 0;
    float value5 = 0;
};

// Inert: three members refuse, the others answer nothing.
class InertService {
public:
    [[noreturn]] void Start();
    [[noreturn]] void Stop();
    [[noreturn]] void Send(TextView message);
    Text GetName() const { return Text(); }
    bool TryGetValue(int32_t& out) const {
        out = 0;
        return false;
    }
    int32_t GetCount() const { return 0; }

    static const char* const kMessage;
};

} // namespace zz::game
