#include "game/data/DataRecords.h"

namespace zz::game {

const char16_t* const PatchVersionInfo::kVersionKey = u"version";
const char16_t* const PatchVersionInfo::kMarkerKey = u"marker";
const char16_t* const PatchManifestEntry::kSizeKey = u"size";
const char16_t* const PatchManifestEntry::kCrcKey = u"crc";
const char16_t* const PatchManifest::kVersionKey = u"version";
const char16_t* const PatchManifest::kEntriesKey = u"entries";
const char16_t* const PatchManifest::kDefaultVersion = u"0";
const char* const InertService::kMessage = "This service is not available on this platform.";

namespace {

NullableString ReadNullable(DataNode& node, TextView key) {
    if (!node.Attributes().Contains(key)) return std::nullopt;
    return DataNode::ReadValue<Text>(node, key, Text());
}

void WriteNullable(DataNode& node, TextView key, const NullableString& value) {
    if (value) DataNode::SetValue(node, key, *value);
}

[[noreturn]] void ReadOnly() { throw NotSupportedError("this record is read only"); }

const char16_t* const kSourceKeys[] = {u"name", u"size", u"hash", u"path"};
const char16_t* const kRowKeys[] = {u"text1", u"text2", u"text3", u"text4", u"text5", u"text6", u"text7"};

} // namespace

void PatchVersionInfo::Write(DataNode& node) const {
    WriteNullable(node, kVersionKey, version);
    DataNode::SetValue(node, kMarkerKey, marker);
}

void PatchVersionInfo::Read(DataNode& node) {
    version = ReadNullable(node, kVersionKey);
    marker = DataNode::ReadValue<Text>(node, kMarkerKey, Text());
}

void PatchManifestEntry::Write(DataNode& node) const {
    DataNode::SetValue(node, kSizeKey, size);
    DataNode::SetValue(node, kCrcKey, crc);
}

void PatchManifestEntry::Read(DataNode& node) {
    size = DataNode::ReadValue<int64_t>(node, kSizeKey, 0);
    crc = DataNode::ReadValue<int32_t>(node, kCrcKey, 0);
}

void PatchManifest::Write(DataNode& node) const {
    WriteNullable(node, kVersionKey, version);
    DataNodeRef list = node.AddChild(kEntriesKey);
    for (const auto& [name, entry] : entries_.Entries()) entry.Write(*list->AddChild(name));
}

void PatchManifest::Read(DataNode& node) {
    version = node.Attributes().Contains(kVersionKey) ? DataNode::ReadValue<Text>(node, kVersionKey, Text()) : Text(kDefaultVersion);
    DataNodeRef list = node.FindChild(kEntriesKey);
    if (!list) return;
    for (const DataNodeRef& child : list->Children()) {
        PatchManifestEntry entry;
        entry.Read(*child);
        entry.name = child->Name();
        entries_.Add(child->Name(), std::move(entry));
    }
}

void ManifestSourceEntry::Write(DataNode&) const { ReadOnly(); }

void ManifestSourceEntry::Read(DataNode& node) {
    name = DataNode::ReadValue<Text>(node, kSourceKeys[0], Text());
    size = DataNode::ReadValue<int64_t>(node, kSourceKeys[1], 0);
    hash = ReadNullable(node, kSourceKeys[2]);
    path = ReadNullable(node, kSourceKeys[3]);
}

PatchManifestEntry ManifestSourceEntry::ToManifestEntry() const {
    PatchManifestEntry e;
    e.name = name;
    e.size = size;
    e.crc = 0;
    return e;
}

void ManifestSource::Write(DataNode&) const { ReadOnly(); }

void ManifestSource::Read(DataNode& node) {
    for (const DataNodeRef& child : node.Children()) {
        ManifestSourceEntry entry;
        entry.Read(*child);
        Text key = entry.name;
        entries_.Add(key, std::move(entry));
    }
}

PatchManifest ManifestSource::ToManifest() const {
    PatchManifest m;
    m.version = std::nullopt;
    for (const auto& [key, entry] : entries_.Entries()) m.Entries().Add(key, entry.ToManifestEntry());
    return m;
}

void StringRow::Write(DataNode&) const { ReadOnly(); }

void StringRow::Read(DataNode& node) {
    for (int i = 0; i < 7; ++i) fields_[i] = ReadNullable(node, kRowKeys[i]);
}

void StringRowTable::Write(DataNode&) const { ReadOnly(); }

void StringRowTable::Read(DataNode& node) {
    for (const DataNodeRef& child : node.Children()) {
        StringRow row;
        row.Read(*child);
        rows_.push_back(std::move(row));
    }
}

const StringRow* StringRowTable::Find(TextView first, TextView second, TextView third) const {
    for (const StringRow& r : rows_)
        if (r.Get(0) == first && r.Get(1) == second && r.Get(2) == third) return &r;
    return nullptr;
}

TenFieldArchiveRecord TenFieldArchiveRecord::FromText(const Text& text) {
    TenFieldArchiveRecord r;
    KeyValueArchive::Deserialize(&text, r);
    return r;
}

void TenFieldArchiveRecord::Serialize(KeyValueArchive& ar) {
    KeyValueArchive::SerializeField(ar, u"text1", text1);
    KeyValueArchive::SerializeField(ar, u"text2", text2);
    KeyValueArchive::SerializeField(ar, u"value1", value1);
    KeyValueArchive::SerializeField(ar, u"flag1", flag1);
    KeyValueArchive::SerializeField(ar, u"flag2", flag2);
    KeyValueArchive::SerializeField(ar, u"color", color);
    KeyValueArchive::SerializeField(ar, u"value2", value2);
    KeyValueArchive::SerializeField(ar, u"value3", value3);
    KeyValueArchive::SerializeField(ar, u"value4", value4);
    KeyValueArchive::SerializeField(ar, u"value5", value5);
}

void InertService::Start() { throw InvalidOperationError(kMessage); }
void InertService::Stop() { throw InvalidOperationError(kMessage); }
void InertService::Send(TextView) { throw InvalidOperationError(kMessage); }

} // namespace zz::game
