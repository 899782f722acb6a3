/*
 * Builds action sets from script assets and hands out one shared set per name. GetOrLoad with an
 * asset tests for a cached name first, then has ToSource copy the engine texts and bytes into a
 * plain source and passes that to the second overload, which parses, attaches shape data, indexes
 * and finally stores. Clear and Remove drop only the cache's reference, so a caller still holding
 * a set keeps it alive.
 */
#include "game/data/actions/ActionSetCache.h"

#include "game/data/TextUtf.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "game/network/encoding/GameBinary.h"
#include "game/shared/TextWriter.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

namespace
{
Text TextOf(script::String* s)
{
    return s ? Text(s->Chars(), static_cast<size_t>(s->Length())) : Text();
}

std::optional<Text> ScriptText(ZazavEngine::TextAsset* asset)
{
    // The engine's own liveness test, not a pointer comparison: a destroyed asset counts as
    // absent, as a null one does. A live asset with null text still yields an empty text, not
    // nullopt.
    if (!ZazavEngine::Object::op_Implicit(asset))
        return std::nullopt;
    return TextOf(asset->get_text());
}
} // namespace

ActionSetSource ActionSetAsset::ToSource()
{
    ActionSetSource source;
    source.Name = TextOf(get_name());
    source.ScriptA = ScriptText(ScriptA);
    source.ScriptB = ScriptText(ScriptB);
    source.ScriptC = ScriptText(ScriptC);
    if (ZazavEngine::Object::op_Implicit(ShapeBytes))
    {
        script::ArrayOf<uint8_t> bytes = ShapeBytes->get_bytes();
        // Created before the bytes are tested, so a live asset without bytes gives an empty
        // vector, and GetOrLoad still runs the shape reader on it.
        source.ShapeBytes.emplace();
        if (bytes)
            source.ShapeBytes->assign(bytes.Data(), bytes.Data() + bytes.Length());
    }
    return source;
}

ActionSetCache& ActionSetCache::Instance()
{
    static ActionSetCache cache;
    return cache;
}

std::shared_ptr<ActionSet> ActionSetCache::GetOrLoad(ActionSetAsset* asset, bool skipIndexing)
{
    if (!asset)
        throw NullReferenceError("ActionSetCache.GetOrLoad: the asset is null");
    // A destroyed asset has no name to ask for; the parser refuses it as a null one.
    if (!ZazavEngine::Object::op_Implicit(asset))
        return nullptr;
    // Looking up the name first spares a hit the copying of all texts and bytes.
    if (auto it = sets_.find(TextOf(asset->get_name())); it != sets_.end())
        return it->second;
    return GetOrLoad(asset->ToSource(), skipIndexing);
}

std::shared_ptr<ActionSet> ActionSetCache::GetOrLoad(const ActionSetSource& source, bool skipIndexing)
{
    if (auto it = sets_.find(source.Name); it != sets_.end())
        return it->second;
    std::shared_ptr<ActionSet> set;
    if (!ActionScriptParser::Load(&source, set))
        return nullptr;
    if (source.ShapeBytes)
    {
        MemoryStream stream(*source.ShapeBytes);
        GameBinaryReader reader(stream);
        auto shape = std::make_shared<ActionShapeData>();
        shape->Read(reader);
        set->SetShapeData(std::move(shape));
    }
    // Applies to a fresh set only; a hit above returns the set as it was first built, whatever the
    // flag says now.
    if (!skipIndexing)
    {
        set->BuildTriggerIndex();
        set->ResolveActions();
    }
    // Stored last, so an exception in parsing, shape reading or indexing leaves no half-built set
    // behind.
    sets_[source.Name] = set;
    return set;
}

bool ActionSetCache::Remove(TextView assetName)
{
    auto it = sets_.find(Text(assetName));
    if (it == sets_.end())
        return false;
    sets_.erase(it);
    return true;
}

void ActionSetCache::Clear()
{
    sets_.clear();
    ActionNumbering::Reset();
    // Raised last, so the callback already sees an empty cache and reset numbering.
    if (Cleared)
        Cleared();
}

void ActionSetCache::Dump(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth);
    text += DumpLabel;
    text += std::to_string(sets_.size());
    text += "\n";
    for (const auto& entry : sets_)
    {
        text += StringUtil::Indent(depth + 1);
        text += ToUtf8(entry.first);
        text += "\n";
    }
}

void RegisterActionClasses(script::ImageBuilder& image)
{
    using A = ActionSetAsset;
    image.Class<A>("", "ActionSetAsset")
        .Parent<ZazavEngine::ScriptableObject>()
        .Field("ShapeBytes", &A::ShapeBytes)
        .Field("ScriptA", &A::ScriptA)
        .Field("ScriptB", &A::ScriptB)
        .Field("ScriptC", &A::ScriptC);
}

} // namespace zz::game
