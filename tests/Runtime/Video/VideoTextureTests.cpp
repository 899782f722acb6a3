// Video and camera textures: the initial 16 x 16 white-filled buffer, sizes
// without non-power-of-two support, overflowing sizes, uploads, the
// per-frame hooks over the list, and the camera's failure messages.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Video/VideoTexture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A video source that counts its update calls.
class CountingVideoTexture final : public BaseVideoTexture
{
public:
    using BaseVideoTexture::BaseVideoTexture;
    // Does not call the base or upload anything, so a frame flag seen after UpdateAll cannot come
    // from here.
    void Update() override { ++updates; }
    int updates = 0;
};

// Gives each test a recording graphics device and a fresh object world. TearDown undoes the steps
// in reverse, with the objects destroyed first, while the world and the device they may use still
// exist.
class VideoTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global and a test below clears `npot`, so they are copied before anything
        // changes and put back last.
        m_SavedCaps = GetGraphicsCaps();
        m_Scope = new ScopedTestGfxDevice(m_Device);
        BeginTestObjectWorld();
        // Registration runs from base to derived and falls between the begin and finish calls of
        // the test world.
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        BaseVideoTexture::RegisterClass();
        WebCamTexture::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
        delete m_Scope;
        GetGraphicsCaps() = m_SavedCaps;
    }

    TextureRecordingGfxDevice m_Device;
    // Held by pointer so that TearDown, not the fixture's destructor, decides when the test device
    // is taken out again.
    ScopedTestGfxDevice* m_Scope = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(VideoTexture, ClassesAreRegisteredWithTheirIds)
{
    const TypeRecord* base = TypeOf<BaseVideoTexture>();
    const TypeRecord* cam = TypeOf<WebCamTexture>();
    EXPECT_EQ(base->persistentId, 237);
    EXPECT_TRUE(base->abstractClass);
    EXPECT_EQ(cam->persistentId, 158);
    EXPECT_EQ(cam->baseType, base);
}

TEST_F(VideoTexture, SizesAllocateASpareRowFillWith255AndUpload)
{
    CountingVideoTexture t(kMemTexture);
    // The 16 x 16 size is reported before any SetSize call.
    EXPECT_EQ(t.GetDataWidth(), 16);
    EXPECT_EQ(t.GetDataHeight(), 16);
    EXPECT_FLOAT_EQ(t.GetTexelSize().x, 1.0f / 16);
    t.SetSize(16, 16);
    ASSERT_NE(t.GetBuffer(), nullptr);
    // One row more than the image: 16 x 17 = 272 pixels.
    EXPECT_EQ(t.GetBufferPixels(), 16u * 17u);
    // The spare row lies in front of the image, so pixel data starts one width (16 pixels) into
    // the buffer.
    EXPECT_EQ(t.GetPixelData(), t.GetBuffer() + 16);
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(t.GetPixelData()[i], 255u);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 16);
    EXPECT_EQ(m_Device.uploads[0].format, 5);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 1);
    // 1024 bytes: the upload covers the image at 4 bytes a pixel, without the spare row.
    EXPECT_EQ(m_Device.uploads[0].data.size(), 16u * 16u * 4u);
    EXPECT_FALSE(m_Device.params.empty()) << "sampler state is applied";
    // The upload made by SetSize already counts as an update.
    EXPECT_TRUE(t.DidUpdateThisFrame());

    // Without non-power-of-two support: warned, still allocated.
    GetGraphicsCaps().npot = 0;
    // Captures from here on, so the count covers only the second SetSize.
    LogCapture log;
    t.SetSize(20, 20);
    EXPECT_EQ(log.Count("Warning! Video texture requires non-power-of-two-textures support in hardware."), 1u);
    EXPECT_EQ(t.GetBufferPixels(), 20u * 21u);
    EXPECT_FLOAT_EQ(t.GetTexelSize().y, 1.0f / 20);

    uint32_t out[20 * 20] = {};
    // The row stride is 80 bytes, 20 pixels of 4 bytes.
    ImageReference image(20, 20, 80, 5, out);
    EXPECT_TRUE(t.ReadPixels(&image));
    // Index 399 is the last of 400 pixels, so the copy reached the end; `out` started as zeros.
    EXPECT_EQ(out[399], 255u);
    t.ReleasePixels();
    // With the pixels released there is nothing to copy from, and the call reports it by returning
    // false.
    EXPECT_FALSE(t.ReadPixels(&image));
}

TEST_F(VideoTexture, OverflowingSizesLogAndAllocateNothing)
{
    CountingVideoTexture t(kMemTexture);
    struct Case
    {
        // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would look like a tiny size if
        // the product went unchecked. In the first case each side is already the largest int.
        int width, height;
    } cases[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {65536, 65536}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // Cleared per case, so the emptiness check below speaks for this size alone.
        m_Device.uploads.clear();
        t.SetSize(c.width, c.height);
        EXPECT_EQ(log.Count("integer overflow in multiplication"), 1u) << c.width;
        EXPECT_EQ(t.GetBuffer(), nullptr);
        EXPECT_TRUE(m_Device.uploads.empty());
    }
}

TEST_F(VideoTexture, UploadMarksTheFrameAndHooksRunOnlyPlayingTextures)
{
    // The engine's global new serves objects too, and an object's delete
    // frees what it serves; GCC sees only the class's own delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
    CountingVideoTexture* playing = new CountingVideoTexture(kMemTexture);
    CountingVideoTexture* idle = new CountingVideoTexture(kMemTexture);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Taken after construction, so the two new entries are due to AfterLoad and the count must
    // return to this value after the deletes.
    const size_t before = BaseVideoTexture::ListedCount();
    playing->AfterLoad(0);
    playing->AfterLoad(0);
    idle->AfterLoad(0);
    EXPECT_EQ(BaseVideoTexture::ListedCount(), before + 2) << "woken twice, listed once";

    // Only `playing` gets a buffer; `idle` stays without one, which the upload check below relies
    // on. SetSize also sets the frame flag that UpdateAll then has to clear.
    playing->SetSize(4, 4);
    playing->Play();
    BaseVideoTexture::UpdateAll();
    EXPECT_EQ(playing->updates, 1);
    EXPECT_EQ(idle->updates, 0);
    EXPECT_FALSE(playing->DidUpdateThisFrame()) << "cleared each frame";
    playing->UploadTextureData();
    EXPECT_TRUE(playing->DidUpdateThisFrame());
    idle->UploadTextureData();
    EXPECT_FALSE(idle->DidUpdateThisFrame()) << "no buffer while using CPU pixels";

    BaseVideoTexture::PauseAll();
    EXPECT_FALSE(playing->IsPlaying());
    // Started again so that StopAll has a playing texture to stop.
    playing->Play();
    BaseVideoTexture::StopAll();
    EXPECT_FALSE(playing->IsPlaying());
    // Nothing is asserted for these two hooks; they only have to run through a list of stopped
    // textures.
    BaseVideoTexture::HookAAll();
    BaseVideoTexture::HookBAll();

    // (as at the news above)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
    delete playing;
    delete idle;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Deleting a texture takes it off the list.
    EXPECT_EQ(BaseVideoTexture::ListedCount(), before);
}

TEST_F(VideoTexture, CameraTextureReportsThatNoCameraExists)
{
    // Not deleted here; it is left to the fixture's clean-up of test objects.
    WebCamTexture* cam = NewTestObject<WebCamTexture>();
    struct Case
    {
        const char* device;
        const char* message;
    } cases[] = {
        {"", "No available webcams are found. Either there is no webcam connected, or they are all in use by other "
             "applications (like Skype)."},
        {"Front Camera", "Cannot find webcam device Front Camera."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // An empty name gives the general message, a set one is quoted in its own message.
        cam->SetDevice(c.device);
        cam->Play();
        EXPECT_EQ(log.Count(c.message), 1u) << c.device;
        EXPECT_FALSE(cam->IsCapturing());
        // Playing and capturing are separate states: Play takes effect although no device could be
        // opened, and the size stays at the initial 16 x 16.
        EXPECT_TRUE(cam->IsPlaying());
        EXPECT_EQ(cam->GetDataWidth(), 16);
        EXPECT_EQ(cam->GetDataHeight(), 16);
        // Stopped so that the next case's Play starts afresh and logs its own message.
        cam->Stop();
    }
    LogCapture log;
    EXPECT_EQ(cam->GetVideoRotationAngle(), 0);
    EXPECT_FALSE(cam->IsVideoVerticallyMirrored());
    EXPECT_EQ(log.Count("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0"), 1u);
    EXPECT_EQ(log.Count("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false"),
              1u);
    // Must be an ASSERT, since the next check indexes the first entry.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries()[0].logType, 0) << "an error";
    // A frame flag without capture changes nothing.
    cam->MarkNewFrame();
    cam->Update();
    EXPECT_FALSE(cam->DidUpdateThisFrame());
}
