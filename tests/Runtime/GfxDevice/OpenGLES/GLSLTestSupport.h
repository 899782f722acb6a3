#pragma once

// Programs, value streams and meshes for the OpenGL ES program, draw and
// compute suites: combined GLSL texts built on Mesa, parameter sets filled
// by reflection, and full value streams written from a property sheet.

#include <memory>
#include <string>
#include <vector>

#include "GLESTestSupport.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace glestest
{
inline int Id(const char* name)
{
    return FastPropertyName(name).index;
}

// A program with its parameter set, made current through the device as a
// pass would.
struct TestProgram
{
    GpuProgramParamSet params;
    std::unique_ptr<GlslGpuProgramGLES> program;
    uint32_t channelMask = 0;

    TestProgram(const std::string& text, const char* name = "Test")
    {
        CreateGpuProgramOutput output;
        output.params = &params;
        output.shaderName = name;
        program = std::make_unique<GlslGpuProgramGLES>(text.data(), text.size(), output);
        channelMask = output.channelMask;
    }
    // Writes the full stream from `sheet` and sets the program.
    void Apply(GfxDeviceGLES& device, const ShaderPropertySheet* sheet)
    {
        stream.clear();
        params.WriteValues(sheet, nullptr, stream, 0, nullptr, nullptr, &device);
        GpuProgram* programs[kShaderTypeCount] = {};
        GpuProgramParamSet* sets[kShaderTypeCount] = {};
        const uint8_t* streams[kShaderTypeCount] = {};
        programs[kShaderVertex] = program.get();
        sets[kShaderVertex] = &params;
        streams[kShaderVertex] = stream.data();
        device.SetShadersThreadable(programs, sets, streams);
    }
    std::vector<uint8_t> stream;
};

class GLSLDeviceTest : public GLESDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        GLESDeviceTest::SetUpTestSuite();
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
    }
};

// A colour-from-uniform program: position through the MVP built-in.
inline std::string ColorProgramText()
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform mediump vec4 _Color;\n"
           "out mediump vec4 fragColor;\n"
           "void main() { fragColor = _Color; }\n"
           "#endif\n";
}

// Position and vertex colour, no transform.
inline std::string VertexColorProgramText()
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\n"
           "in lowp vec4 _glesColor;\n"
           "out lowp vec4 vColor;\n"
           "void main() { gl_Position = _glesVertex; vColor = _glesColor; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "in lowp vec4 vColor;\n"
           "out lowp vec4 fragColor;\n"
           "void main() { fragColor = vColor; }\n"
           "#endif\n";
}
} // namespace glestest
