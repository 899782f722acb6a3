/*
 * Writes two action sets into the sample files, each as a byte-packed script object that points at
 * text assets written beside it, then registers them so they can be found by path. The four public
 * functions take the writer of the file they add to. Where one file must name an object in
 * another, a new object lends its instance ID and MapReference ties that ID to an external file
 * and local ID. The local ID constants therefore join the functions: the ID used to add an object
 * must be the one used to refer to it.
 */
#include "tools/sample-data/SampleActions.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "game/data/actions/shape/ActionShapeData.h"
#include "tools/datawriter/SerializedFileWriter.h"

const char kSampleActionSetName[] = "SampleFighter_Actions";
// The resource index keeps its paths in lower case.
const char kSampleActionSetResourcePath[] = "actions/samplefighter_actions";
const char kSampleActionSetImage[] = "ZazavGame.dll";
const char kBattleActionSetName[] = "BattleFighter_Actions";
const char kBattleActionSetResourcePath[] = "actions/battlefighter_actions";

namespace
{
// In "globalgamemanagers.assets".
const int64_t kActionScriptLocalID = 6;
// In "sharedassets0.assets".
const int64_t kActionSetLocalID = 30;
const int64_t kShapeLocalID = 31;
// Parallel to kScriptSources: entry i of one belongs to entry i of the other, and the loop in
// AddSampleActionAssets counts to three for both.
const int64_t kScriptLocalIDs[3] = {32, 33, 34};
const char* const kScriptSources[3] = {"SampleFighter_A.txt", "SampleFighter_B.txt", "SampleFighter_C.txt"};
// The battle's fighters: one script text, no shapes.
const int64_t kBattleActionSetLocalID = 9101;
const int64_t kBattleScriptLocalID = 9102;
const char kBattleScriptSource[] = "BattleFighter_A.txt";

template <class T> T* Make()
{
    // The static cast holds because the object is created with T's own type.
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void PutInt(dynamic_array<uint8_t>& out, uint32_t v)
{
    // Lowest byte first on every host: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutString(dynamic_array<uint8_t>& out, const char* text)
{
    uint32_t n = uint32_t(std::strlen(text));
    PutInt(out, n);
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    // Pads on the size of the whole buffer, not of the text, so the next field starts on a
    // multiple of four. A 21-character name starting at offset 28 ends at 53 and is padded to 56.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutReference(dynamic_array<uint8_t>& out, int32_t fileIndex, int64_t localID)
{
    // A reference takes 12 bytes: the file index, then the local ID as low and high halves. Index
    // 0 means the file being written, and 0 with ID 0 is the null reference.
    PutInt(out, uint32_t(fileIndex));
    PutInt(out, uint32_t(uint64_t(localID)));
    PutInt(out, uint32_t(uint64_t(localID) >> 32));
}

bool ReadSource(const char* name, std::string& text)
{
    // Opened in binary so that line endings reach the asset exactly as they are on disk.
    std::ifstream in(std::string(ZZ_SAMPLE_ACTIONS_DIR) + "/" + name, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Hit boxes of the punch and the kick: fixed-point raws, hundredths of a unit.
std::vector<uint8_t> SampleShapeBytes()
{
    using zz::game::FixedBox;
    using zz::game::FixedVector3;
    // Raw values, so 90 here is 0.90 units and not 90.
    auto v = [](int32_t x, int32_t y, int32_t z) { return FixedVector3::FromRaw(x, y, z); };
    zz::game::ActionShapeData shape;
    shape.Origin = v(0, 90, 0);
    shape.Bounds = {v(-60, 0, -30), v(60, 180, 30)};
    shape.Names = {u"body", u"fist", u"foot"};
    zz::game::ShapeTrack punch;
    punch.Name = u"punch";
    for (int32_t f = 0; f < 3; ++f)
    {
        zz::game::ShapeFrame frame;
        frame.Offset = v(20 * f, 0, 0);
        // Frame 0 gets no boxes. The box then moves forward with the frame number: x runs from 45
        // to 65 in frame 1 and from 60 to 80 in frame 2.
        if (f > 0)
            frame.Boxes = std::vector<FixedBox>{{v(30 + 15 * f, 120, -10), v(50 + 15 * f, 140, 10)}};
        punch.Frames.push_back(frame);
    }
    zz::game::ShapeTrack kick;
    kick.Name = u"kick";
    zz::game::ShapeFrame kickFrame;
    kickFrame.Boxes = std::vector<FixedBox>{{v(40, 40, -10), v(80, 70, 10)}, {v(-20, 0, -20), v(20, 90, 20)}};
    kick.Frames.push_back(kickFrame);
    shape.Tracks = {punch, kick};
    return shape.ToBytes();
}

TextAsset* MakeTextAsset(const char* name, const CoreString& content)
{
    // The asset is only built here; the caller adds it to a writer under a local ID.
    TextAsset* asset = Make<TextAsset>();
    asset->SetName(name);
    asset->SetScript(content);
    return asset;
}
} // namespace

void AddSampleActionImage(SerializedFileWriter& w, MonoManager& manager)
{
    manager.m_AssemblyNames.push_back(CoreString(kSampleActionSetImage));
    // Listed with the manager's scripts, the script is in memory before any
    // asset of its class is read, so the asset binds it as it loads.
    Object* script = Make<MonoScript>();
    // This object only lends its instance ID. The script itself is written by
    // AddSampleActionScript under the same local ID.
    w.MapReference(script->GetInstanceID(), w.AddExternal("globalgamemanagers.assets"), kActionScriptLocalID);
    manager.m_Scripts.Insert(script->GetInstanceID());
}

void AddSampleActionScript(SerializedFileWriter& w)
{
    MonoScript* script = Make<MonoScript>();
    // The image name must equal the one AddSampleActionImage puts in the assembly list, hence the
    // shared constant.
    script->Init(CoreString(), "ActionSetAsset", "", kSampleActionSetImage, false);
    w.AddObject(kActionScriptLocalID, *script);
}

bool AddSampleActionAssets(SerializedFileWriter& w)
{
    const std::vector<uint8_t> shape = SampleShapeBytes();
    // The size is passed explicitly because the shape data is binary and may hold zero bytes.
    w.AddObject(kShapeLocalID, *MakeTextAsset("SampleFighter_Shapes",
                                              CoreString(reinterpret_cast<const char*>(shape.data()), shape.size())));
    for (int i = 0; i < 3; ++i)
    {
        std::string text;
        // A failure here leaves the shape and the earlier scripts in the writer, so on false the
        // caller must not treat the file as complete.
        if (!ReadSource(kScriptSources[i], text))
            return false;
        std::string name(kScriptSources[i]);
        // Drops four characters, so each source name needs a three-letter extension:
        // "SampleFighter_A.txt" becomes "SampleFighter_A".
        name.resize(name.size() - 4); // without ".txt"
        w.AddObject(kScriptLocalIDs[i], *MakeTextAsset(name.c_str(), CoreString(text.c_str(), text.size())));
    }
    // The asset as the engine reads a script object: the object's own fields
    // (no game object, enabled, its script, its name), then the four text
    // asset references in declaration order.
    const int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    // The bytes carry no field names, so order and width are the whole format. The header takes 28
    // bytes, the name 28 with its length and padding, and the four references 48, which makes 104.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    PutReference(data, 0, 0);
    PutInt(data, 1);
    PutReference(data, managerAssets, kActionScriptLocalID);
    PutString(data, kSampleActionSetName);
    PutReference(data, 0, kShapeLocalID);
    for (int64_t id : kScriptLocalIDs)
        PutReference(data, 0, id);
    // The object table names the script too, so the engine binds it before the read.
    const int16_t script = w.AddScript(managerAssets, kActionScriptLocalID);
    // Stored raw under MonoBehaviour's class ID; the script index is what links it to its class.
    w.AddRawObject(kActionSetLocalID, TypeOf<MonoBehaviour>()->persistentId, data, nullptr, script);

    std::string battle;
    if (!ReadSource(kBattleScriptSource, battle))
        return false;
    w.AddObject(kBattleScriptLocalID, *MakeTextAsset("BattleFighter_A", CoreString(battle.c_str(), battle.size())));
    dynamic_array<uint8_t> fighter(kMemTempAlloc);
    PutReference(fighter, 0, 0);
    PutInt(fighter, 1);
    PutReference(fighter, managerAssets, kActionScriptLocalID);
    PutString(fighter, kBattleActionSetName);
    PutReference(fighter, 0, 0); // no shapes
    PutReference(fighter, 0, kBattleScriptLocalID);
    // Unused slots are still written as null references, since leaving one out would shorten the
    // record and shift what is read after it.
    PutReference(fighter, 0, 0);
    PutReference(fighter, 0, 0);
    w.AddRawObject(kBattleActionSetLocalID, TypeOf<MonoBehaviour>()->persistentId, fighter, nullptr, script);
    return true;
}

void AddSampleActionResource(SerializedFileWriter& w, ResourceManager& manager)
{
    Object* asset = Make<MonoBehaviour>();
    // The index needs an instance ID, so a new object supplies one and the mapping sends it to the
    // set written by AddSampleActionAssets.
    w.MapReference(asset->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kActionSetLocalID);
    manager.AddResource(kSampleActionSetResourcePath, asset->GetInstanceID());
    Object* battle = Make<MonoBehaviour>();
    w.MapReference(battle->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kBattleActionSetLocalID);
    manager.AddResource(kBattleActionSetResourcePath, battle->GetInstanceID());
}
