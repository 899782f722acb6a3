/*
 * Sets up and takes down the world that the GI suites run in, and fills it with data. A system's
 * radiosity hash names its files while its input hash is stored inside them as the kit id;
 * MakeSettings puts the same pair into the scene mapping, so files and settings must come from the
 * same specs. Files and settings have to exist before a manager syncs the folder. Console lines
 * collect in one global list shared by the hook and TakeConsole.
 */
#include "tests/Runtime/GI/Enlighten/GIRuntimeTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenKitServices.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gi/GeoStream.h"
#include "platform/gi/UpdateManager.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace gitest
{
namespace
{
// Guards g_Console, since the hook runs on whichever thread prints.
std::mutex g_ConsoleMutex;
std::vector<std::string> g_Console;

// Formats on the caller's stack and locks only for the append. Lines longer than 511 characters
// are cut, so a test should not match text beyond that.
bool KeepConsole(int, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_Console.push_back(text);
    return true;
}

Geo::GeoGuid GuidOf(const Hash128& h)
{
    return Geo::GeoGuid{h.First(), h.Second()};
}
} // namespace

Hash128 Id(uint8_t first)
{
    Hash128 id;
    // The cast wraps past 255, so starts up to 0xF0 give rising bytes and higher ones run on from
    // 0. Different starts give different ids.
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = uint8_t(first + i);
    return id;
}

void GIRuntimeTest::SetUp()
{
    // Saved before the test device goes in and put back after it is deleted, so changes to the
    // caps do not reach the next test.
    savedCaps = GetGraphicsCaps();
    m_Scope = new ScopedTestGfxDevice(device);
    BeginTestObjectWorld();
    // Classes are registered between the begin and finish calls, with a base ahead of its derived
    // class, as Texture is before Texture2D.
    Transform::RegisterClass();
    NamedObject::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RegisterTextureKindClasses();
    RegisterLightingModuleClasses();
    LightmapSettings::RegisterClass();
    FinishTestObjectWorld();
    InitializeTextureState();
    ClearManagerContext();
    // TearDown does not shut the registry down, so every test after the first in a process finds
    // it ready.
    if (!ShaderKeywordRegistry::IsInitialized())
        ShaderKeywordRegistry::Initialize();
    CreateGlobalShaderPassContext();
    InitBuiltinShaderParamNames();

    CreateFileSystem();
    m_Memory = GetFileSystem()->AcquireMemoryFileSystem();
    InstallEnlightenKitServices();
    SetConsoleHook(&KeepConsole);
    // Drops lines that an earlier test left unread, so a test starts with an empty list.
    TakeConsole();
}

void GIRuntimeTest::TearDown()
{
    // Unhooked first, so nothing printed during the rest of the teardown is kept.
    SetConsoleHook(nullptr);
    UninstallEnlightenKitServices();
    // Deletes by path through the file system, so it has to run before the memory file system is
    // released.
    DeleteFiles();
    GetFileSystem()->ReleaseMemoryFileSystem();
    // The active settings are one of the test objects destroyed below; clearing them first leaves
    // no active pointer to a dead object.
    SetLightmapSettings(nullptr);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    ForgetBuiltinTexturesForTests();
    DestroyGlobalShaderPassContext();
    CleanupBuiltinShaderParamNames();
    EndTestObjectWorld();
    CleanupTextureState();
    // The device goes only after the objects, shader context and texture state that were set up on
    // top of it.
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}

std::vector<std::string> GIRuntimeTest::TakeConsole()
{
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    std::vector<std::string> lines;
    // Swapping under the lock takes the lines and empties the list in one step, so a line printed
    // meanwhile is neither lost nor returned twice.
    lines.swap(g_Console);
    return lines;
}

void GIRuntimeTest::Put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The file is made over the stored copy and not over the caller's bytes. When m_Bytes grows,
    // its inner vectors are moved and keep their buffers, so pointers handed out for earlier files
    // stay valid.
    m_Bytes.push_back(bytes);
    m_Memory->AddFileOverBytes(path.c_str(), m_Bytes.back().data(), m_Bytes.back().size());
    m_Paths.push_back(path);
}

void GIRuntimeTest::DeleteFiles()
{
    for (const std::string& path : m_Paths)
        GetFileSystem()->Delete(path.c_str(), false);
    // Only the paths are forgotten. The bytes stay in m_Bytes until the fixture itself is
    // destroyed.
    m_Paths.clear();
}

void GIRuntimeTest::WriteSystemFiles(const SystemSpec& system, const std::string& skip)
{
    auto put = [&](const std::string& extension, const Geo::GeoMemoryStream& out) {
        // A kind is matched by the first three letters of its extension, so "iws" skips iws.neo.
        // The search is for a substring, so one string can name several kinds, and an empty one
        // skips none.
        if (skip.find(extension.substr(0, 3)) == std::string::npos)
            Put(std::string(kFolder) + "/" + GetGIFileRelativePath(system.radiosity, extension), out.Bytes());
    };
    {
        Enlighten::InputWorkspace* iws = Enlighten::InputWorkspace::Create();
        Enlighten::KitLayout::SetId(*iws, GuidOf(system.input));
        Geo::GeoMemoryStream out;
        Enlighten::WriteKitData(*iws, out);
        // The stream holds its own bytes, so the kit object can be released before they are
        // stored.
        iws->Release();
        put("iws.neo", out);
    }
    {
        Enlighten::RadSystemCore* core = Enlighten::RadSystemCore::Create();
        Enlighten::KitLayout::SetId(*core, GuidOf(system.input));
        Enlighten::KitLayout::SetInt(*core, Enlighten::KitLayout::kSystemCoreOutputWidth, system.width);
        Enlighten::KitLayout::SetInt(*core, Enlighten::KitLayout::kSystemCoreOutputHeight, system.height);
        Geo::GeoMemoryStream out;
        Enlighten::WriteKitData(*core, out);
        core->Release();
        put("rsc.neo", out);
    }
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = Enlighten::ClusterAlbedoWorkspaceMaterialData::Create();
        Geo::GeoMemoryStream out;
        Enlighten::WriteKitData(*caw, out);
        caw->Release();
        put("caw", out);
    }
    {
        Geo::GeoMemoryStream out;
        WriteVisibilityData(out, "abcd", 4);
        put("vis", out);
    }
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        // The texture has the same size as the core's output, as has the texel group map below.
        texture->Resize(system.width, system.height);
        for (int32_t i = 0; i < system.width * system.height; ++i)
            texture->GetTexels()[i] = 0x80402010u;
        Geo::GeoMemoryStream out;
        texture->Save(out);
        texture->Release();
        put("rgb", out);
    }
    {
        TexelGroupMap map;
        map.Resize(system.width, system.height);
        Geo::GeoMemoryStream out;
        map.Write(out);
        put("ecm", out);
    }
}

// Both files are named after the hash, while kitId goes inside the core. The core's count and the
// number of positions come from the same argument and so agree; a count of 0 still writes both
// files.
void GIRuntimeTest::WriteProbeSetFiles(const Hash128& hash, const Hash128& kitId, int32_t probeCount)
{
    Enlighten::RadProbeSetCore* core = Enlighten::RadProbeSetCore::Create();
    Enlighten::KitLayout::SetId(*core, GuidOf(kitId));
    Enlighten::KitLayout::SetInt(*core, Enlighten::KitLayout::kProbeSetCoreProbeCount, probeCount);
    Geo::GeoMemoryStream coreOut;
    Enlighten::WriteKitData(*core, coreOut);
    core->Release();
    Put(std::string(kFolder) + "/" + GetGIFileRelativePath(hash, "rpc.neo"), coreOut.Bytes());

    ProbeSetPositions* positions = ProbeSetPositions::Create();
    for (int32_t i = 0; i < probeCount; ++i)
        positions->positions.push_back(ProbePosition{float(i), 1, 0, 0});
    Geo::GeoMemoryStream out;
    positions->Write(out);
    ProbeSetPositions::Destroy(positions);
    Put(std::string(kFolder) + "/" + GetGIFileRelativePath(hash, "pos"), out.Bytes());
}

LightmapSettings* GIRuntimeTest::MakeSettings(const std::vector<SystemSpec>& systems, int32_t atlasSize,
                                              const std::vector<Hash128>& probeSets)
{
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    settings->Reset();
    EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    std::set<int> atlases;
    for (size_t s = 0; s < systems.size(); ++s)
    {
        EnlightenSystemInformation info;
        // A system's place in the list is its id, its renderer's index and the offset of its
        // renderer from 1000, so the order of the specs matters to callers.
        info.rendererIndex = uint32_t(s);
        info.rendererSize = 1;
        info.atlasIndex = systems[s].atlas;
        info.atlasOffsetX = systems[s].offsetX;
        info.atlasOffsetY = systems[s].offsetY;
        info.inputSystemHash = systems[s].input;
        info.radiositySystemHash = systems[s].radiosity;
        mapping.GetSystems().push_back(info);
        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>(int32_t(1000 + s));
        renderer.systemId = int32_t(s);
        mapping.GetRenderers().push_back(renderer);
        // The insert succeeds only for the first system that names an atlas, which makes that
        // system the atlas's first. Entries are appended in order of first use, so an entry's
        // position equals its atlas index only if the specs first use 0, then 1, and so on.
        if (atlases.insert(systems[s].atlas).second)
        {
            EnlightenSystemAtlasInformation atlas;
            atlas.atlasSize = atlasSize;
            atlas.atlasHash = Id(uint8_t(0xA0 + systems[s].atlas));
            atlas.firstSystemId = int32_t(s);
            mapping.GetSystemAtlases().push_back(atlas);
        }
    }
    mapping.GetProbesets() = probeSets;
    // Runs once the systems, renderers and atlases are in their lists, and before the settings
    // become active.
    mapping.RebuildLookup();
    SetLightmapSettings(settings);
    return settings;
}
} // namespace gitest
