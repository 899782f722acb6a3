#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/metal/Metal.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
std::vector<std::string> LogLines(const std::string& fragment)
{
    std::vector<std::string> lines;
    for (const std::string& line : metal::Log())
        if (line.find(fragment) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Waits until the render thread has run everything submitted so far: its
// presents are in the log then, and none of an earlier frame comes later.
void SyncRenderThread()
{
    GfxDevice& client = GetGfxDevice();
    client.WaitOnCPUFence(client.InsertCPUFence());
}

// Vsyncs until the device presented (at most a few), false when it did not.
bool TickToPresent()
{
    SyncRenderThread();
    const size_t before = LogLines("presentDrawable").size();
    for (int i = 0; i < 4; ++i)
    {
        Ticks(1);
        SyncRenderThread();
        if (LogLines("presentDrawable").size() > before)
            return true;
    }
    return false;
}

// The sample scene on Metal: the same data the OpenGL ES run draws, a
// camera clearing to (0.2, 0.3, 0.4, 1) and a cube in (1, 0.5, 0).
TEST(MetalFirstFrame, TheSampleFrameClearsOnceAndDrawsTheCubeInItsColour)
{
    ScratchFolder sandbox("zz-camera-metal");
    ASSERT_TRUE(MakeSampleSandbox(sandbox));
    ChildResult r = RunInChild([&] {
        DeviceProfile profile;
        profile.kits = {"Metal"};
        SetDeviceProfile(profile);
        const int32_t apis[] = {16, 11};
        SetBuildGraphicsAPIsOverride(apis, 2);
        BootShellInChild(sandbox.Path(), 4);
        CHILD_CHECK(GetRealGfxDeviceUnchecked() != nullptr);
        CHILD_CHECK(GetRealGfxDevice().GetRenderer() == kGfxRendererMetal);
        auto& device = static_cast<GfxDeviceMetal&>(GetRealGfxDevice());
        CHILD_CHECK(metal::Errors().empty());

        // The shell presents every other vsync: from one present to the
        // next is one frame, recorded into the buffer the device made after
        // the first.
        CHILD_CHECK(TickToPresent());
        const metal::Ref<metal::CommandBuffer> frame = device.GetCurrentCommandBuffer();
        CHILD_CHECK(frame);
        metal::ClearLog();
        // Completion empties a buffer's draw records: hold it until read.
        metal::SetCompletion(metal::Completion::Manual);
        CHILD_CHECK(TickToPresent());
        CHILD_CHECK(LogLines("presentDrawable").size() == 1);
        CHILD_CHECK(LogLines("commit #" + std::to_string(frame->serial)).size() == 1);
        CHILD_CHECK(metal::Errors().empty());

        // One pass, clearing colour to the camera's background.
        const std::vector<std::string> passes = LogLines("renderCommandEncoder ");
        CHILD_CHECK(passes.size() == 1);
        CHILD_CHECK(passes[0].find(" load 2 store 1 clear 0.2 0.3 0.4 1 ") != std::string::npos);

        // The ground cube drawn once with its 36 indices, through the sample
        // shader's pipeline, its fragment constants holding the material's
        // colour; the scene's other cubes (the crate, the animated cube) draw beside it.
        CHILD_CHECK(!LogLines("drawIndexedPrimitives").empty());
        CHILD_CHECK(!LogLines("setRenderPipelineState Zazav/UnlitColor").empty());
        int groundDraws = 0;
        for (const metal::DrawRecord& draw : frame->draws)
        {
            if (draw.call.rfind("drawIndexedPrimitives 3 36 ", 0) != 0)
                continue;
            bool colour = false, centred = false;
            for (const metal::DrawRecord::Range& range : draw.ranges)
            {
                if (range.where != "fragment 0" && range.where != "vertex 0")
                    continue;
                CHILD_CHECK(range.offset + 64 <= range.buffer->length());
                const uint8_t* bytes = range.buffer->bytes.data() + range.offset;
                // Still what the draw saw.
                CHILD_CHECK(metal::HashBytes(bytes, range.size) == range.hash);
                float v[16];
                std::memcpy(v, bytes, sizeof v);
                if (range.where == "fragment 0")
                    colour = v[0] == 1.0f && v[1] == 0.5f && v[2] == 0.0f && v[3] == 1.0f;
                else // the MVP's last column: the cube's centre, mid-screen, 5 units ahead
                    centred = std::fabs(v[12] / v[15]) < 1e-4f && std::fabs(v[13] / v[15]) < 1e-4f &&
                              std::fabs(v[15] - 5.0f) < 1e-4f;
            }
            if (colour && centred)
                ++groundDraws;
        }
        CHILD_CHECK(groundDraws == 1);
        metal::CompletePending();
        metal::SetCompletion(metal::Completion::Immediate);
        CHILD_CHECK(metal::Violations().empty());
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
