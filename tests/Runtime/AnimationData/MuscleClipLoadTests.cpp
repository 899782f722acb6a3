// A muscle clip's index array and reference pose checked against its own
// curves when it is read: a slot naming a curve the clip does not have is
// refused with its message, so no pose of a sample reads past the values.

#include <gtest/gtest.h>

#include "BlockRoundTrip.h"
#include "Runtime/AnimationData/ClipCurves.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;

namespace
{
// Three constant curves driving the root translation (slots 7-9), and a
// reference pose of three values.
struct MuscleFixture
{
    memory::ChainedAllocator arena;
    ClipMuscleConstant* muscle;
    MuscleFixture()
    {
        muscle = NewBlock<ClipMuscleConstant>(arena);
        Clip* clip = NewBlock<Clip>(arena);
        float* constants = NewBlockArray<float>(3, arena);
        for (int i = 0; i < 3; ++i)
            constants[i] = float(i + 1);
        clip->m_ConstantClip.curveCount = 3;
        clip->m_ConstantClip.data.Set(constants);
        muscle->m_Clip.Set(clip);
        for (int i = 0; i < 3; ++i)
            muscle->m_IndexArray[7 + i] = i;
        float* reference = NewBlockArray<float>(3, arena);
        for (int i = 0; i < 3; ++i)
            reference[i] = 0.5f;
        muscle->m_ValueArrayReferencePoseCount = 3;
        muscle->m_ValueArrayReferencePose.Set(reference);
    }
};
} // namespace

TEST(MuscleClipLoad, SlotsNamingMissingCurvesAreRefusedByEveryReader)
{
    struct Case
    {
        const char* what;
        void (*damage)(ClipMuscleConstant&);
        const char* message;
    };
    const Case cases[] = {
        {"a slot past the curves", [](ClipMuscleConstant& m) { m.m_IndexArray[42] = 3; },
         "Clip: muscle slot 42 names curve 3 of 3 curves"},
        // One changed byte of a stored -1 (0xffffffff to 0xffffffb3).
        {"a slot below -1", [](ClipMuscleConstant& m) { m.m_IndexArray[100] = int32_t(0xffffffb3u); },
         "Clip: muscle slot 100 names curve -77 of 3 curves"},
        {"a huge slot", [](ClipMuscleConstant& m) { m.m_IndexArray[0] = 0x7fffffff; },
         "names curve 2147483647 of 3 curves"},
        {"a slot past the reference pose",
         [](ClipMuscleConstant& m) { m.m_ValueArrayReferencePoseCount = 2; },
         "Clip: muscle slot 9 names curve 2 past the 2 values of the reference pose"},
        {"slots without a clip", [](ClipMuscleConstant& m) { m.m_Clip.Set(nullptr); },
         "Clip: muscle slot 7 names curve 0 of 0 curves"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MuscleFixture f;
        TypeTree tree;
        animtest::BuildBlockTree(*f.muscle, tree);
        c.damage(*f.muscle);
        EXPECT_FALSE(ValidateMuscleClip(*f.muscle));
        dynamic_array<uint8_t> bytes = animtest::WriteBlock(*f.muscle);
        for (animtest::Reader reader : {animtest::kPlain, animtest::kConverting})
        {
            LogCapture log;
            memory::ChainedAllocator arena;
            EXPECT_EQ(animtest::ReadBlock<ClipMuscleConstant>(bytes, &tree, reader, arena), nullptr) << reader;
            EXPECT_TRUE(log.Contains(c.message)) << reader;
        }
    }
    // The undamaged clip reads, with its slots and values as written.
    MuscleFixture good;
    EXPECT_TRUE(ValidateMuscleClip(*good.muscle));
    dynamic_array<uint8_t> bytes = animtest::WriteBlock(*good.muscle);
    memory::ChainedAllocator arena;
    const ClipMuscleConstant* read = animtest::ReadBlock<ClipMuscleConstant>(bytes, nullptr, animtest::kPlain, arena);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_IndexArray[9], 2);
    EXPECT_EQ(GetClipCurveCount(*read), 3u);
}
