// WWW.GetTexture: a finished download's PNG (written by ImageMagick) decodes
// into a new texture; an unfinished one gives the engine's 8 x 8 placeholder;
// the non-readable mark reaches the texture.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/WebRequest/WWW.h"
#include "tests/support/iosscripting/IosScriptingWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// An in-memory download with no network behind it. The overrides answer from two public members,
// so a test fills data with file bytes and flips done to switch between a finished and a pending
// download.
class FinishedWWW : public WWW
{
public:
    FinishedWWW() : WWW(false, Hash128(), 0) {}
    // An empty vector may still give a non-null data(), so emptiness is reported as null
    // explicitly, in step with a size of 0.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return data.size(); }
    size_t GetPartialSize() override { return data.size(); }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() override { return "http://image"; }
    bool IsDataReady() override { return done; }
    void BlockUntilDone() override {}
    int GetType() override { return 1; }
    bool IsDownloadDone() override { return done; }

    std::vector<uint8_t> data;
    bool done = true;
};

using GetTextureFn = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingBool);

// Searches the registered binding tables by full name and returns the raw function cast to
// GetTextureFn. The cast checks nothing, so the alias must keep the same parameters as the
// registered function. A missing name gives null, which the test asserts on first.
GetTextureFn GetTextureBinding()
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, "ZazavEngine.WWW::GetTexture") == 0)
                return reinterpret_cast<GetTextureFn>(const_cast<void*>(tables[t]->rows[i].function));
    return nullptr;
}

class WWWTexture : public IosScriptingWorld
{
protected:
    // The wrapper holds a raw pointer and no ownership, so the caller must clear it before
    // releasing the download.
    ScriptingObjectPtr Managed(WWW* www)
    {
        // Any managed object whose first field is a pointer stands for WWW.
        ScriptingObjectPtr o = ScriptingObjectNew(EngineClass("ZazavEngine", "Display"));
        ScriptingObjectSetCachedPtr(o, www);
        return o;
    }
};

TEST_F(WWWTexture, DecodesTheDownloadOrGivesThePlaceholder)
{
    GetTextureFn getTexture = GetTextureBinding();
    ASSERT_NE(getTexture, nullptr);
    ScratchFolder folder("zz-www-texture");
    const std::string png = folder.File("image.png");
    // Unequal sides make a swapped width and height show up: 5 x 3 cannot pass as 3 x 5, nor as
    // the 8 x 8 placeholder.
    ASSERT_EQ(std::system(("convert -size 5x3 xc:'#ff8000' '" + png + "'").c_str()), 0) << "ImageMagick is needed";
    std::ifstream in(png, std::ios::binary);
    FinishedWWW* www = new FinishedWWW();
    www->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(www->data.empty());
    ScriptingObjectPtr self = Managed(www);

    // The second argument is the non-readable mark: 0 keeps the texture readable, 1 below locks
    // it.
    Texture2D* decoded = TextureOf(getTexture(self, 0));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetDataWidth(), 5);
    EXPECT_EQ(decoded->GetDataHeight(), 3);
    EXPECT_TRUE(decoded->GetIsReadable());

    Texture2D* locked = TextureOf(getTexture(self, 1));
    ASSERT_NE(locked, nullptr);
    EXPECT_NE(locked, decoded); // a new texture each call
    EXPECT_FALSE(locked->GetIsReadable());

    // The PNG bytes stay in data, so only the done flag can account for the different result.
    www->done = false; // not available yet: the placeholder
    Texture2D* placeholder = TextureOf(getTexture(self, 0));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetDataWidth(), 8);
    EXPECT_EQ(placeholder->GetDataHeight(), 8);

    // Cleared before the release, so that the managed object never points at a download that may
    // be gone.
    ScriptingObjectSetCachedPtr(self, nullptr);
    WWW::Release(www);
}
} // namespace
