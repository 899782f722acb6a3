// Every pass of the post effects' shaders is valid GLSL ES 3.00 in both
// stages (glslangValidator, the reference compiler), states its formula on
// its second line, and the names the effects ask for are all there; the
// effect stage's list takes known classes only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/effects/image/LookupTexture2DEffect.h"
#include "tools/sample-data/SampleEffectStage.h"
#include "tools/sample-data/SampleImageEffects.h"

namespace
{
bool StageValidates(const std::string& combined, const char* stage, const char* extension)
{
    const size_t versionEnd = combined.find('\n');
    if (versionEnd == std::string::npos)
        return false;
    const std::string text =
        combined.substr(0, versionEnd + 1) + "#define " + stage + "\n" + combined.substr(versionEnd + 1);
    const std::string path = testing::TempDir() + "zz_fx_stage_" + std::to_string(getpid()) + "." + extension;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const int status = std::system(("glslangValidator '" + path + "' > /dev/null 2>&1").c_str());
    std::remove(path.c_str());
    return status == 0;
}

TEST(ImageEffectShaders, EveryPassCompilesInBothStagesAndStatesItsFormula)
{
    ASSERT_EQ(std::system("glslangValidator --version > /dev/null 2>&1"), 0) << "glslang-tools is not installed";
    std::set<std::string> names;
    for (const ImageEffectShader& shader : ImageEffectShaders())
    {
        names.insert(shader.name);
        EXPECT_EQ(shader.name.rfind("Hidden/ZazavFx/", 0), 0u) << shader.name;
        ASSERT_FALSE(shader.passes.empty()) << shader.name;
        for (size_t p = 0; p < shader.passes.size(); ++p)
        {
            SCOPED_TRACE(shader.name + " pass " + std::to_string(p));
            const std::string& text = shader.passes[p];
            EXPECT_EQ(text.rfind("#version 300 es\n// ", 0), 0u) << "the formula on the second line";
            EXPECT_TRUE(StageValidates(text, "VERTEX", "vert"));
            EXPECT_TRUE(StageValidates(text, "FRAGMENT", "frag"));
        }
    }
    const char* wanted[] = {"Antialias0", "Antialias1", "Antialias2", "Antialias3", "Antialias4", "Antialias5",
                            "Antialias6", "CurvesSimple", "CurvesDepth", "SelectiveColor", "Lookup3D",
                            "SeparableBlur", "UnsharpComposite", "DepthFetch", "CreaseApply", "SolidColor"};
    for (const char* n : wanted)
        EXPECT_TRUE(names.count(std::string("Hidden/ZazavFx/") + n)) << n;
    EXPECT_TRUE(names.count(zz::game::LookupTexture2DEffect::kShaderName));
}
} // namespace

namespace
{
TEST(EffectStageList, TakesKnownClassesInOrderAndRefusesTheRest)
{
    std::vector<std::string> classes;
    std::string error;
    ASSERT_TRUE(ParseEffectStageList("UnsharpMaskEffect,AntialiasingEffect", classes, error));
    EXPECT_EQ(classes, (std::vector<std::string>{"UnsharpMaskEffect", "AntialiasingEffect"}));
    EXPECT_TRUE(ParseEffectStageList("none", classes, error));
    EXPECT_EQ(classes, std::vector<std::string>{kEffectStageNone});
    for (const char* bad : {"", "Bogus", "AntialiasingEffect,", ",CreaseEffect", "CurvesColorCorrectionEffect"})
    {
        EXPECT_FALSE(ParseEffectStageList(bad, classes, error)) << bad;
        EXPECT_NE(error.find("unknown effect"), std::string::npos) << bad;
    }
}
} // namespace
