// Display lists: patch evaluation against property sheets and built-ins,
// replays with different sheets, nesting and references.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"
#include "tests/support/LogCapture.h"

namespace
{
// What a matrix patch must give for each element the sheet cannot supply. The ones sit at 0, 5, 10
// and 15, so row or column order makes no difference.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Describes one value to fill in at replay. These tests pass -1 as the index and let the name pick
// the source; the offset is in bytes from the start of the destination and the count is in
// elements, not bytes.
GpuPatchRecord Patch(int32_t index, int32_t name, uint64_t offset, uint16_t count)
{
    GpuPatchRecord p = {};
    p.sourceIndex = index;
    p.nameId = name;
    p.offset = offset;
    p.count = count;
    return p;
}

// The caller owns the first reference and has to give it back with Release under the same memory
// label.
ThreadedDisplayList* MakeList(GfxDeviceClient& client, const std::vector<uint8_t>& bytes, const GpuPatchInfo& patches)
{
    return NewWithLabel<ThreadedDisplayList>(kMemGfxDevice, &client, bytes.data(), uint32_t(bytes.size()), patches);
}

// One UpdateConstantBuffer of 16 bytes at offset 32, then the end.
std::vector<uint8_t> ConstantBufferList()
{
    // The id sits at 0, the record starts at 8 after four bytes of padding, the 16 data bytes run
    // from 32 to 47 and the end id takes 48 to 51, which makes 52. The data stays zero here, so
    // values seen in a replay can only come from a patch.
    std::vector<uint8_t> b(52, 0);
    const int32_t id = kGfxCmd_UpdateConstantBuffer;
    std::memcpy(&b[0], &id, 4);
    GfxCmdConstantBuffer r = {};
    r.id = 3;
    r.size = 16;
    r.dataFollows = 1;
    std::memcpy(&b[8], &r, sizeof(r));
    const int32_t end = kGfxCmd_DisplayListEnd;
    std::memcpy(&b[48], &end, 4);
    return b;
}
} // namespace

TEST(ThreadedDisplayList, ArrayPatchesFillWhatTheSheetLacks)
{
    ThreadedRig rig(false);
    ShaderPropertySheet sheet;
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two vectors of 16 bytes each, while the patch below asks for four elements.
    sheet.SetArray(500, kShaderPropVector, two, 16, 2);
    float m[32];
    for (int i = 0; i < 32; ++i)
        m[i] = float(i + 1);
    sheet.SetArray(501, kShaderPropMatrix, m, 64, 2);
    GpuPatchInfo patches;
    patches.lists[GpuPatchInfo::kVectors].push_back(Patch(-1, 500, 0, 4));
    patches.totals[GpuPatchInfo::kVectors] = 4;
    patches.lists[GpuPatchInfo::kMatrices].push_back(Patch(-1, 501, 0, 4));
    patches.totals[GpuPatchInfo::kMatrices] = 4;
    // This list is never called, so its four zero bytes do not matter; only its patches are
    // evaluated.
    ThreadedDisplayList* list = MakeList(*rig.client, std::vector<uint8_t>(4, 0), patches);

    float vectors[16];
    // Filled with a pattern that is not zero, so the zeros expected below must have been written
    // by the call.
    std::memset(vectors, 0xFF, sizeof(vectors));
    list->EvaluatePatches(GpuPatchInfo::kVectors, &sheet, rig.client->GetBuiltinValues(),
                          reinterpret_cast<uint8_t*>(vectors));
    EXPECT_EQ(0, std::memcmp(vectors, two, 32));
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(vectors[i], 0.0f);

    float matrices[64];
    list->EvaluatePatches(GpuPatchInfo::kMatrices, &sheet, rig.client->GetBuiltinValues(),
                          reinterpret_cast<uint8_t*>(matrices));
    // 128 bytes are the sheet's two matrices of 64 bytes. Elements 2 and 3 start at floats 32 and
    // 48 and must be identities, not zeros as for vectors.
    EXPECT_EQ(0, std::memcmp(matrices, m, 128));
    EXPECT_EQ(0, std::memcmp(matrices + 32, kIdentity, 64));
    EXPECT_EQ(0, std::memcmp(matrices + 48, kIdentity, 64));

    // A name the sheet does not hold: zeros and identities throughout.
    ShaderPropertySheet empty;
    // The buffer still holds the sheet's matrices from the call before, so the first two
    // identities prove that old contents are overwritten.
    list->EvaluatePatches(GpuPatchInfo::kMatrices, &empty, rig.client->GetBuiltinValues(),
                          reinterpret_cast<uint8_t*>(matrices));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(0, std::memcmp(matrices + 16 * k, kIdentity, 64));
    list->Release(kMemGfxDevice);
}

TEST(ThreadedDisplayList, AFloatPatchOfABuiltInTakesItsFirstComponent)
{
    ThreadedRig rig(false);
    BuiltinShaderValues& builtins = rig.client->GetBuiltinValues();
    builtins.vectors[7] = Vector4f(2.5f, 3.5f, 4.5f, 5.5f);
    GpuPatchInfo patches;
    // With the 0x40000000 bit set, the name refers to a built-in, and the low bits, here 7, pick
    // the entry in builtins.vectors. No sheet is needed for it, so the calls below pass null.
    patches.lists[GpuPatchInfo::kFloats].push_back(Patch(-1, int32_t(0x40000000u | 7u), 0, 1));
    patches.totals[GpuPatchInfo::kFloats] = 1;
    patches.lists[GpuPatchInfo::kVectors].push_back(Patch(-1, int32_t(0x40000000u | 7u), 0, 1));
    patches.totals[GpuPatchInfo::kVectors] = 1;
    ThreadedDisplayList* list = MakeList(*rig.client, std::vector<uint8_t>(4, 0), patches);
    float f = 0;
    list->EvaluatePatches(GpuPatchInfo::kFloats, nullptr, builtins, reinterpret_cast<uint8_t*>(&f));
    EXPECT_EQ(f, 2.5f);
    float v[4] = {};
    list->EvaluatePatches(GpuPatchInfo::kVectors, nullptr, builtins, reinterpret_cast<uint8_t*>(v));
    EXPECT_EQ(v[3], 5.5f);
    list->Release(kMemGfxDevice);
}

TEST(ThreadedDisplayList, EachCallDrawsWithItsOwnSheet)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "single-threaded");
        ThreadedRig rig(threaded);
        GpuPatchInfo patches;
        // Offset 32 is where the data bytes of ConstantBufferList start, so the patch replaces
        // exactly the 16 bytes that the update sends.
        patches.lists[GpuPatchInfo::kVectors].push_back(Patch(-1, 600, 32, 1));
        patches.totals[GpuPatchInfo::kVectors] = 1;
        ThreadedDisplayList* list = MakeList(*rig.client, ConstantBufferList(), patches);
        ShaderPropertySheet a, b;
        const float va[4] = {1, 2, 3, 4}, vb[4] = {5, 6, 7, 8};
        a.SetVector(600, va);
        b.SetVector(600, vb);
        // Both calls are made before anything waits for the worker. The values of the first must
        // therefore be fixed when it is made, or the threaded run could show 5, 6, 7, 8 twice.
        list->Call(&a);
        list->Call(&b);
        const std::vector<std::string> expected = {
            "UpdateConstantBuffer(3,16," + RecordingThreadableDevice::B(va, 16) + ")",
            "UpdateConstantBuffer(3,16," + RecordingThreadableDevice::B(vb, 16) + ")"};
        EXPECT_EQ(rig.Log(), expected);
        // Log() has waited for the replays, so any reference they held while under way is gone and
        // only ours is left.
        EXPECT_EQ(list->GetRefCount(), 1);
        list->Release(kMemGfxDevice);
    }
}

TEST(ThreadedDisplayList, NestedListsKeepTheirReferencesAcrossReplays)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "single-threaded");
        ThreadedRig rig(threaded);
        GfxDeviceClient& client = *rig.client;
        GpuPatchInfo none;
        // Bytes 0 to 3 and 8 to 11 are overwritten with the two ids; the 1 at byte 4 is the
        // argument of the wireframe command.
        std::vector<uint8_t> inner = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        const int32_t wire = kGfxCmd_SetWireframe, end = kGfxCmd_DisplayListEnd;
        std::memcpy(&inner[0], &wire, 4);
        std::memcpy(&inner[8], &end, 4);
        ThreadedDisplayList* a = MakeList(client, inner, none);
        // The outer list is recorded: it calls the inner one.
        ASSERT_TRUE(client.BeginRecording());
        a->Call(nullptr);
        GfxDisplayList* outer = nullptr;
        ASSERT_TRUE(client.EndRecording(&outer, nullptr));
        outer->Call(nullptr);
        outer->Call(nullptr);
        rig.Sync();
        // One reference of ours, one the outer list keeps.
        EXPECT_EQ(a->GetRefCount(), 2);
        // The call made while recording also runs at once, and each call of the outer list adds
        // one more: 1 + 2 wireframes. TakeLog is used directly, so the Finish() of the Sync is
        // counted as the fourth entry.
        EXPECT_EQ(rig.real->TakeLog().size(), 4u); // 3 wireframes and the wait
        // Releasing the outer list drops the reference it kept on the inner one, from 2 to 1.
        // Replaying it twice took none away.
        outer->Release(kMemGfxDevice);
        EXPECT_EQ(a->GetRefCount(), 1);
        a->Release(kMemGfxDevice);
    }
}

TEST(ThreadedDisplayList, AFifthNestedLevelIsRefused)
{
    LogCapture logs;
    ThreadedRig rig(false);
    GfxDeviceClient& client = *rig.client;
    GpuPatchInfo none;
    // L5 sets wireframe; Lk calls Lk+1.
    std::vector<uint8_t> leaf(12, 0);
    const int32_t wire = kGfxCmd_SetWireframe, end = kGfxCmd_DisplayListEnd, call = kGfxCmd_DisplayList;
    std::memcpy(&leaf[0], &wire, 4);
    leaf[4] = 1;
    std::memcpy(&leaf[8], &end, 4);
    ThreadedDisplayList* lists[5];
    lists[4] = MakeList(client, leaf, none);
    // Built from the leaf outwards, because each list stores the address of the next. The call's
    // id is at 0, the 8-byte pointer at 8 and the end id at 16, 20 bytes in all. The pointer is
    // copied in raw and adds no reference, so every count is still 1 at the end.
    for (int k = 3; k >= 0; --k)
    {
        std::vector<uint8_t> b(20, 0);
        std::memcpy(&b[0], &call, 4);
        ThreadedDisplayList* next = lists[k + 1];
        std::memcpy(&b[8], &next, 8);
        std::memcpy(&b[16], &end, 4);
        lists[k] = MakeList(client, b, none);
    }
    // Without a render thread the worker can be called from here. Starting at lists[0], the leaf
    // would be level five and is skipped; as it holds the only wireframe command, the log stays
    // empty. The depth must come back to 0 after the refusal, or later calls would have fewer
    // levels left.
    rig.Worker().CallDisplayList(lists[0]);
    EXPECT_EQ(logs.Count("Display list nesting is deeper than the render thread supports; the call is skipped"), 1u);
    EXPECT_TRUE(rig.real->TakeLog().empty());
    EXPECT_EQ(rig.Worker().GetDepth(), 0);
    // Four levels are fine.
    rig.Worker().CallDisplayList(lists[1]);
    // From lists[1] the leaf is the fourth level, so its command runs.
    EXPECT_EQ(rig.real->TakeLog(), (std::vector<std::string>{"SetWireframe(1)"}));
    for (ThreadedDisplayList* l : lists)
    {
        EXPECT_EQ(l->GetRefCount(), 1);
        l->Release(kMemGfxDevice);
    }
}
