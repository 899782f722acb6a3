// Arbitrary text into the data-node readers: the first byte picks JSON or
// XML, the rest is the text (UTF-8). A read either fails with the game's
// errors or gives a tree whose every attribute is a String and that the
// JSON writer writes again.
#include <cstdint>
#include <string>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"

using namespace zz::game;

namespace {
struct Keep final : IDataNodeSerializable {
    DataNode* root = nullptr;
    void Write(DataNode&) const override {}
    void Read(DataNode& n) override { root = &n; }
};
struct Copy final : IDataNodeSerializable {
    const DataNode* from = nullptr;
    void Write(DataNode& n) const override {
        for (const auto& [k, v] : from->Attributes().Entries()) n.Attributes().TryAdd(k, v);
        for (const DataNodeRef& c : from->Children()) n.AddChild(c);
    }
    void Read(DataNode&) override {}
};
void CheckStrings(const DataNode& n) {
    for (const auto& [k, v] : n.Attributes().Entries())
        if (v.type != DataType::String) __builtin_trap();
    for (const DataNodeRef& c : n.Children()) CheckStrings(*c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Text text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    Keep keep;
    // The serializers own the root the record keeps.
    XmlDataNodeSerializer xml;
    JsonDataNodeSerializer json;
    try {
        if (data[0] & 1)
            xml.FromSource(text, keep, u"R");
        else
            json.FromText(text, keep, u"R");
    } catch (const KernelError&) {
        return 0;
    }
    if (!keep.root) __builtin_trap();
    CheckStrings(*keep.root);
    // Deep enough to read is shallow enough to write, apart from names the
    // XML writer refuses.
    Copy copy;
    copy.from = keep.root;
    JsonDataNodeSerializer again;
    again.ToText(copy, keep.root->Name(), false);
    return 0;
}
