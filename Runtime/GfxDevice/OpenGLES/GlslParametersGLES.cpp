// GLSL program parameters: reflection of a linked program into its
// parameter set, applying value streams through the glUniform functions (with
// the per-program cache of last values) or into uniform-block shadow copies,
// and the built-in transform matrices.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"

namespace
{
// Turns a name into its integer index, which lets reflection match counters to storage blocks by
// comparing numbers.
int Intern(const char* name)
{
    FastPropertyName n;
    n.Init(name);
    return n.index;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix compares unequal, so no length check is needed.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test comes first because s.size() - n is unsigned and would wrap for a short
    // string.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// GL float matrix type with `columns` columns and `rows` rows.
GLenum MatrixType(int columns, int rows)
{
    static const GLenum types[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                       {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                       {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
    // Both arguments must be 2 to 4. GL names these types columns first: 4 columns and 3 rows read
    // types[2][1], which is GL_FLOAT_MAT4x3.
    return types[columns - 2][rows - 2];
}

// What reflection records about a value uniform. The setters only ask whether type is zero: zero
// is uploaded as float, anything else is converted to integers first.
struct ValueShape
{
    int type;    // 0 float, 1 int, 2 bool, 5 unsigned
    int columns; // components, or matrix columns
    int rows;
    bool matrix;
};

// Fills s and returns true for value types. On false s is left untouched, and the caller goes on
// to try samplers, images and counters. Non-square matrices follow GL's naming, so GL_FLOAT_MAT2x3
// gives 2 columns and 3 rows.
bool ValueShapeOf(GLenum t, ValueShape& s)
{
    switch (t)
    {
    case GL_FLOAT:
        s = {0, 1, 1, false};
        return true;
    case GL_FLOAT_VEC2:
        s = {0, 2, 1, false};
        return true;
    case GL_FLOAT_VEC3:
        s = {0, 3, 1, false};
        return true;
    case GL_FLOAT_VEC4:
        s = {0, 4, 1, false};
        return true;
    case GL_INT:
        s = {1, 1, 1, false};
        return true;
    case GL_INT_VEC2:
        s = {1, 2, 1, false};
        return true;
    case GL_INT_VEC3:
        s = {1, 3, 1, false};
        return true;
    case GL_INT_VEC4:
        s = {1, 4, 1, false};
        return true;
    case GL_UNSIGNED_INT:
        s = {5, 1, 1, false};
        return true;
    case GL_UNSIGNED_INT_VEC2:
        s = {5, 2, 1, false};
        return true;
    case GL_UNSIGNED_INT_VEC3:
        s = {5, 3, 1, false};
        return true;
    case GL_UNSIGNED_INT_VEC4:
        s = {5, 4, 1, false};
        return true;
    case GL_BOOL:
        s = {2, 1, 1, false};
        return true;
    case GL_BOOL_VEC2:
        s = {2, 2, 1, false};
        return true;
    case GL_BOOL_VEC3:
        s = {2, 3, 1, false};
        return true;
    case GL_BOOL_VEC4:
        s = {2, 4, 1, false};
        return true;
    case GL_FLOAT_MAT2:
        s = {0, 2, 2, true};
        return true;
    case GL_FLOAT_MAT3:
        s = {0, 3, 3, true};
        return true;
    case GL_FLOAT_MAT4:
        s = {0, 4, 4, true};
        return true;
    case GL_FLOAT_MAT2x3:
        s = {0, 2, 3, true};
        return true;
    case GL_FLOAT_MAT2x4:
        s = {0, 2, 4, true};
        return true;
    case GL_FLOAT_MAT3x2:
        s = {0, 3, 2, true};
        return true;
    case GL_FLOAT_MAT3x4:
        s = {0, 3, 4, true};
        return true;
    case GL_FLOAT_MAT4x2:
        s = {0, 4, 2, true};
        return true;
    case GL_FLOAT_MAT4x3:
        s = {0, 4, 3, true};
        return true;
    default:
        return false;
    }
}

// Returns 0 for a type that is not listed, which sends the caller on to the image and counter
// tests. Shadow, integer and multisample variants share the dimension of the plain sampler.
int SamplerDimension(GLenum t)
{
    switch (t)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        return kTexDim2D;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return kTexDim3D;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return kTexDimCube;
    case GL_SAMPLER_2D_ARRAY:
        return kTexDim2DArray;
    case GL_SAMPLER_CUBE_MAP_ARRAY:
        return kTexDimCubeArray;
    default:
        return 0;
    }
}

bool IsImageType(GLenum t)
{
    switch (t)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

// An atomic counter held back until the storage blocks are known. A block of the same name takes
// it over; one left without a block becomes a buffer parameter of its own.
struct KeptCounter
{
    int nameId;
    std::string name;
    int binding;
    int offset;
};

// Scratch for packing and conversion: the stack below 2000 bytes.
class Scratch
{
public:
    // Up to 2000 bytes use the member array, and larger requests round up to whole words: 2001
    // bytes take 501 words. The memory is cleared because the 16-byte slots of block arrays are
    // filled only in part and their padding is uploaded too. m_Data may point into the object
    // itself, so a Scratch must not be copied.
    explicit Scratch(size_t bytes)
    {
        if (bytes <= sizeof(m_Local))
            m_Data = m_Local;
        else
        {
            m_Heap.resize((bytes + 3) / 4);
            m_Data = m_Heap.data();
        }
        std::memset(m_Data, 0, bytes);
    }
    uint32_t* Words() { return m_Data; }
    float* Floats() { return reinterpret_cast<float*>(m_Data); }
    int32_t* Ints() { return reinterpret_cast<int32_t*>(m_Data); }

private:
    uint32_t m_Local[500];
    std::vector<uint32_t> m_Heap;
    uint32_t* m_Data;
};

// Converts with truncation toward zero and clamps at the ends, since casting a float outside the
// int range is undefined in C++. So 2.9 gives 2, -2.9 gives -2, and 3e9 gives INT32_MAX.
int32_t ToInt(float v)
{
    // The negated comparison also catches NaN, which compares false with everything; v != v then
    // picks it out and turns it into 0.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(v);
}

// True when the values equal the cache (nothing to send); otherwise the
// cache takes them. Long arrays are never compared.
bool CacheHolds(UniformCacheGLES& cache, size_t parameter, const void* words, size_t count)
{
    // Falling out here or at the range check below means "send it": the caller uploads and the
    // cache stays as it was.
    if (count > 64 || parameter >= cache.offsets.size())
        return false;
    const size_t at = cache.offsets[parameter];
    if (at + count > cache.words.size())
        return false;
    uint32_t* slot = cache.words.data() + at;
    // The comparison is by bits and not by value. 0.0 and -0.0 count as different and are sent,
    // while an unchanged NaN counts as equal.
    if (std::memcmp(slot, words, count * 4) == 0)
        return true;
    std::memcpy(slot, words, count * 4);
    return false;
}
// CacheHolds for one vec4, with the compare and the copy at a fixed size.
inline bool CacheHoldsVector4(UniformCacheGLES& cache, size_t parameter, const void* words)
{
    if (parameter >= cache.offsets.size())
        return false;
    const size_t at = cache.offsets[parameter];
    if (at + 4 > cache.words.size())
        return false;
    uint32_t* slot = cache.words.data() + at;
    uint64_t have[2], want[2];
    std::memcpy(have, slot, 16);
    std::memcpy(want, words, 16);
    // XOR leaves a bit set wherever the two differ, so the OR of both halves is zero only when all
    // 16 bytes match.
    if (((have[0] ^ want[0]) | (have[1] ^ want[1])) == 0)
        return true;
    std::memcpy(slot, want, 16);
    return false;
}
} // namespace

// ------------------------------------------------------------- reflection

void ReflectProgramParameters(GfxDeviceGLES& device, uint32_t program, GpuProgramParamSet& params)
{
    GLWrapperGLES& w = device.Wrapper();
    const GLFunctionsGLES& gl = w.gl;
    const GLESCapabilities& caps = GetGLESCaps();
    // GL is told 1024 bytes, terminator included. The extra byte keeps the clamped write of '\0'
    // in bounds even for a reported length of 1024.
    char name[1025];

    // Uniform blocks: binding point = block index.
    std::vector<int> blockToBuffer;
    if (caps.hasUniformBuffers && gl.glGetActiveUniformBlockName != nullptr)
    {
        GLint blocks = 0;
        gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetActiveUniformBlockName(program, GLuint(i), 1024, &length, name);
            name[std::min<GLsizei>(length, 1024)] = '\0';
            GLint size = 0;
            gl.glGetActiveUniformBlockiv(program, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            gl.glUniformBlockBinding(program, GLuint(i), GLuint(i));
            const int index = params.AddConstantBuffer(name, size, i);
            const std::string n(name);
            // Blocks with these names are marked as per-instance data, and all others as ordinary.
            params.SetConstantBufferKind(index, n == "ZazavDrawCallInfo" || StartsWith(n, "ZazavInstancing")
                                                    ? kConstantBufferPerInstance
                                                    : kConstantBufferOrdinary);
            // One entry is pushed per block in index order, so the position in this list is the GL
            // block index that member uniforms report later.
            blockToBuffer.push_back(index);
        }
    }

    std::vector<int> counterBindings;
    if (caps.hasCompute && gl.glGetProgramInterfaceiv != nullptr)
    {
        GLint count = 0;
        gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 1, &prop, 1, nullptr, &binding);
            // Kept in resource order, because a counter uniform reports the index of its buffer
            // and not the binding point that is needed.
            counterBindings.push_back(binding);
        }
    }

    std::vector<KeptCounter> counters;
    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint m = 0; m < uniforms; ++m)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(m), 1024, &length, &arraySize, &type, name);
        name[std::min<GLsizei>(length, 1024)] = '\0';
        std::string n(name);
        // Built-in uniforms are supplied by GL and have no place in the parameter set.
        if (StartsWith(n, "gl_"))
            continue;
        int location = gl.glGetUniformLocation(program, name);
        int block = -1;
        int counterBuffer = -1;
        // Block members and atomic counters have no location. For a block member the byte offset
        // takes its place, so from here on location means a GL location when block is negative and
        // an offset inside the block otherwise.
        if (location == -1 && caps.hasUniformBuffers && gl.glGetActiveUniformsiv != nullptr)
        {
            const GLuint index = GLuint(m);
            GLint offset = 0;
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            location = offset;
            if (block < 0 && caps.hasCompute && gl.glGetProgramResourceiv != nullptr)
            {
                const GLenum prop = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &prop, 1, nullptr, &counterBuffer);
            }
        }
        uint8_t flags = 0;
        bool asVectors = false;
        // Handles matrices declared as vec4 arrays, with the shape written into the name. For
        // "hlslcc_mtx4x3Foo[0]" with array size 6, a is 4 and b is 3: the type becomes
        // GL_FLOAT_MAT3x4, the array size 6 / 3 = 2 and the name "Foo[0]". The length test makes
        // sure that something remains of the name after the 13-character prefix.
        if (StartsWith(n, "hlslcc_mtx") && n.size() > 13)
        {
            const int a = n[10] - '0', b = n[12] - '0';
            if (n[11] == 'x' && a >= 2 && a <= 4 && b >= 2 && b <= 4)
            {
                type = MatrixType(b, a);
                arraySize /= b;
                n.erase(0, 13);
                // One matrix is not an array, so its "[0]" goes here. For a real array the index
                // is kept, since the array branch below requires it and strips it itself.
                if (arraySize == 1 && EndsWith(n, "[0]"))
                    n.resize(n.size() - 3);
                asVectors = true;
            }
        }
        bool endsWithIndex = false;
        if (IsArrayUniformName(n.c_str(), n.size(), arraySize, &endsWithIndex))
        {
            if (!endsWithIndex)
            {
                char message[1100];
                std::snprintf(message, sizeof(message), "GLSL: unsupported array parameter '%s'", n.c_str());
                WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
                continue;
            }
            n.resize(n.size() - 3);
        }
        else
        {
            // Zero marks a parameter that is not an array, as opposed to an array with one
            // element.
            arraySize = 0;
            if (StartsWith(n, "hlslcc_zcmp"))
                n.erase(0, 11);
        }

        ValueShape shape;
        if (ValueShapeOf(type, shape))
        {
            if (shape.matrix)
                flags = asVectors ? uint8_t(kGpuParamFlagMatrix | kGpuParamFlagMatrixAsVectors)
                                  : uint8_t(kGpuParamFlagMatrix);
            // A plain uniform gets buffer -1. A member whose block was not recorded is dropped,
            // because otherwise its byte offset would be taken for a GL location.
            const int buffer = block >= 0 && size_t(block) < blockToBuffer.size() ? blockToBuffer[size_t(block)] : -1;
            if (block >= 0 && buffer < 0)
                continue;
            if (shape.matrix)
                params.AddValueParam(n.c_str(), location, arraySize, shape.type, shape.rows, shape.columns, buffer,
                                     flags, nullptr);
            else
                params.AddVectorParam(n.c_str(), location, arraySize, shape.type, shape.columns, buffer, nullptr);
            continue;
        }
        if (const int dimension = SamplerDimension(type))
        {
            // Units are handed out in order of discovery: the first sampler gets 0, the next 1,
            // and so on.
            const int unit = int(params.GetTextureParams().size());
            params.AddTextureParam(n.c_str(), unit, -1, dimension, nullptr);
            // glUniform1i writes to the current program, so this one has to be current before its
            // sampler is pointed at the unit.
            w.UseProgram(program, false);
            gl.glUniform1i(location, unit);
            continue;
        }
        if (IsImageType(type))
        {
            GLint unit = 0;
            // For images the unit comes from the shader's own binding. It is read back here and
            // not assigned, since OpenGL ES does not let image uniforms be set through
            // glUniform1i.
            gl.glGetUniformiv(program, location, &unit);
            params.AddUAVParam(n.c_str(), unit, unit, nullptr);
            continue;
        }
        // A counter belongs to the storage block whose name it carries in front of "_counter":
        // "Foo_counter" is stored as "Foo". The length test rules out a name that consists of the
        // suffix alone.
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && caps.hasCompute && n.size() >= 9 && EndsWith(n, "_counter"))
        {
            n.resize(n.size() - 8);
            GLint offset = 0;
            if (gl.glGetActiveUniformsiv != nullptr)
            {
                const GLuint index = GLuint(m);
                gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            }
            const int binding = counterBuffer >= 0 && size_t(counterBuffer) < counterBindings.size()
                                    ? counterBindings[size_t(counterBuffer)]
                                    : -1;
            counters.push_back(KeptCounter{Intern(n.c_str()), n, binding, offset});
        }
    }

    if (caps.hasCompute && gl.glGetProgramInterfaceiv != nullptr)
    {
        struct Block
        {
            std::string name;
            int binding = -1, counterBinding = -1, counterOffset = 0;
            bool used = false;
        };
        // Indexed by binding point, so parameters are added in binding order whatever order GL
        // lists the blocks in. Blocks at bindings 0 and 3 produce four slots, of which 1 and 2
        // stay unused. A second block at the same binding replaces the first.
        std::vector<Block> byBinding;
        GLint blocks = 0;
        gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1024, &length, name);
            name[std::min<GLsizei>(length, 1024)] = '\0';
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = 0;
            gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &prop, 1, nullptr, &binding);
            // The upper limit also bounds how far byBinding can be made to grow below.
            if (binding < 0 || binding >= kGLMaxStorageBufferBindings)
                continue;
            Block b;
            b.name = name;
            b.binding = binding;
            b.used = true;
            const int id = Intern(name);
            for (auto it = counters.begin(); it != counters.end(); ++it)
                if (it->nameId == id)
                {
                    b.counterBinding = it->binding;
                    b.counterOffset = it->offset;
                    // A matched counter is removed, so only counters without a block are left for
                    // the loop after the blocks. Leaving at once matters, because the erase
                    // invalidates the iterator.
                    counters.erase(it);
                    break;
                }
            if (size_t(binding) >= byBinding.size())
                byBinding.resize(size_t(binding) + 1);
            byBinding[size_t(binding)] = b;
        }
        // Slots no block occupies are left out: they would bind nothing.
        for (const Block& b : byBinding)
            if (b.used)
                params.AddBufferParam(b.name.c_str(), b.binding, b.counterBinding, b.counterOffset, nullptr);
        // The index -1 says that there is no storage block to bind, just the counter.
        for (const KeptCounter& c : counters)
            params.AddBufferParam(c.name.c_str(), -1, c.binding, c.offset, nullptr);
    }
    // This comes last: callers register buffers and lay out the uniform cache from the finished
    // set, so nothing may be added afterwards.
    params.Finalize();
}

void RegisterProgramConstantBuffers(GfxDeviceGLES& device, const GpuProgramParamSet& params)
{
    // Name id and size are the same pair that SetBindingSlot is given when a draw applies its
    // values.
    for (const GpuConstantBuffer& cb : params.GetConstantBuffers())
        device.UpdateConstantBuffer(cb.nameId, cb.size, nullptr);
}

// The order here is a contract with ApplyProgramParameters, which finds a parameter's cache slot
// by counting in the same way. With 5 plain values and two buffers of 3 and 2 members, the buffers
// start at 5 and 8. Changing one side alone would make parameters compare against each other's
// values.
void BuildUniformCacheLayout(UniformCacheGLES& cache, const GpuProgramParamSet& params)
{
    std::vector<UniformCacheShape> shapes;
    auto add = [&](const GpuValueParam& p) { shapes.push_back(UniformCacheShape{p.rows, p.columns, p.arraySize}); };
    for (const GpuValueParam& p : params.GetValueParams())
        add(p);
    for (const GpuConstantBuffer& cb : params.GetConstantBuffers())
        for (const GpuValueParam& p : cb.values)
            add(p);
    BuildUniformCacheLayout(cache, shapes.data(), shapes.size());
}

// ----------------------------------------------------------- applying values

void GfxDeviceGLES::SetScalarParameter(const GpuValueParam& p, size_t index, int block, uint32_t n, const void* v)
{
    const GLFunctionsGLES& gl = m_Wrapper.gl;
    const bool integer = p.type != 0;
    if (block < 0)
    {
        UniformCacheGLES& cache = m_State.currentProgram->uniformCache;
        // The cache holds the stream's floats even for integer parameters, so an unchanged value
        // is dropped before any conversion work. 1.2 followed by 1.4 is sent again although both
        // become 1.
        if (CacheHolds(cache, index, v, n))
            return;
        if (!integer)
            gl.glUniform1fv(p.index, GLsizei(n), static_cast<const float*>(v));
        else
        {
            Scratch ints(n * 4);
            const float* f = static_cast<const float*>(v);
            for (uint32_t i = 0; i < n; ++i)
                ints.Ints()[i] = ToInt(f[i]);
            gl.glUniform1iv(p.index, GLsizei(n), ints.Ints());
        }
        return;
    }
    const float* f = static_cast<const float*>(v);
    if (n < 2)
    {
        uint32_t word;
        if (integer)
        {
            const int32_t i = ToInt(f[0]);
            std::memcpy(&word, &i, 4);
        }
        else
            std::memcpy(&word, f, 4);
        // Only four bytes are written, since neighbouring members can share the same 16-byte row
        // of the block.
        m_State.uniformBuffers.SetData(uint32_t(block), p.index, &word, 4);
        return;
    }
    // Array elements in a std140 block sit 16 bytes apart. Three scalars therefore go to words 0,
    // 4 and 8 of a 48-byte write, with zeros in between.
    Scratch slots(size_t(n) * 16);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (integer)
            slots.Ints()[i * 4] = ToInt(f[i]);
        else
            slots.Floats()[i * 4] = f[i];
    }
    m_State.uniformBuffers.SetData(uint32_t(block), p.index, slots.Words(), int(n * 16));
}

// Uploads n vectors. In the stream each one takes four floats whatever its width, which is also
// the std140 array stride but not what glUniform2fv and glUniform3fv expect. Single-column values
// do not come here, because ApplyValueSection sends them to SetScalarParameter.
void GfxDeviceGLES::SetVectorParameter(const GpuValueParam& p, size_t index, int block, uint32_t n, const void* v)
{
    const GLFunctionsGLES& gl = m_Wrapper.gl;
    const int c = std::clamp(int(p.columns), 1, 4);
    const float* f = static_cast<const float*>(v);
    const bool integer = p.type != 0;
    if (block < 0)
    {
        UniformCacheGLES& cache = m_State.currentProgram->uniformCache;
        if (!integer && c == 4)
        {
            if (CacheHolds(cache, index, v, size_t(n) * 4))
                return;
            gl.glUniform4fv(p.index, GLsizei(n), f);
            return;
        }
        // Closes the gaps left by unused components: two three-component vectors at words 0-2 and
        // 4-6 move to words 0-5.
        Scratch packed(size_t(n) * size_t(c) * 4);
        for (uint32_t e = 0; e < n; ++e)
            for (int k = 0; k < c; ++k)
            {
                if (integer)
                    packed.Ints()[e * c + k] = ToInt(f[e * 4 + k]);
                else
                    packed.Floats()[e * c + k] = f[e * 4 + k];
            }
        // Unlike the scalar path, this compares the packed and converted words, so integer vectors
        // that round to the same values are not sent again.
        if (CacheHolds(cache, index, packed.Words(), size_t(n) * size_t(c)))
            return;
        if (!integer)
            c == 3 ? gl.glUniform3fv(p.index, GLsizei(n), packed.Floats())
                   : gl.glUniform2fv(p.index, GLsizei(n), packed.Floats());
        else
            c == 4   ? gl.glUniform4iv(p.index, GLsizei(n), packed.Ints())
            : c == 3 ? gl.glUniform3iv(p.index, GLsizei(n), packed.Ints())
                     : gl.glUniform2iv(p.index, GLsizei(n), packed.Ints());
        return;
    }
    // A single vector writes just its own components. For three components that is 12 bytes,
    // because std140 may place a following scalar in the fourth word. Arrays always use the full
    // 16-byte stride.
    const int bytes = n == 1 ? c * 4 : int(n) * 16;
    if (!integer)
    {
        // Float data can be passed on as it stands, since the stream's spacing already matches the
        // block's.
        m_State.uniformBuffers.SetData(uint32_t(block), p.index, v, bytes);
        return;
    }
    Scratch slots(size_t(n) * 16);
    for (uint32_t e = 0; e < n; ++e)
        for (int k = 0; k < c; ++k)
            slots.Ints()[e * 4 + k] = ToInt(f[e * 4 + k]);
    m_State.uniformBuffers.SetData(uint32_t(block), p.index, slots.Words(), bytes);
}

// Uploads n matrices, each stored as 16 floats in column order in the stream. No cache index is
// passed in, so matrices are sent every time.
void GfxDeviceGLES::SetMatrixParameter(const GpuValueParam& p, int block, uint32_t n, const void* v)
{
    const GLFunctionsGLES& gl = m_Wrapper.gl;
    const bool asVectors = (p.flags & kGpuParamFlagMatrixAsVectors) != 0;
    const float* f = static_cast<const float*>(v);
    if (p.rows == 3 && p.columns == 3)
    {
        Scratch m3(size_t(n) * 36);
        for (uint32_t e = 0; e < n; ++e)
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                    m3.Floats()[e * 9 + col * 3 + row] = f[e * 16 + col * 4 + row];
        if (block >= 0)
            m_State.uniformBuffers.SetData(uint32_t(block), p.index, m3.Words(), int(n * 36));
        else if (asVectors)
            gl.glUniform3fv(p.index, GLsizei(3 * n), m3.Floats());
        else
            gl.glUniformMatrix3fv(p.index, GLsizei(n), GL_FALSE, m3.Floats());
    }
    else if (p.rows == 4 && p.columns == 4)
    {
        if (block >= 0)
            m_State.uniformBuffers.SetData(uint32_t(block), p.index, v, int(n * 64));
        else if (asVectors)
            gl.glUniform4fv(p.index, GLsizei(4 * n), f);
        else
            gl.glUniformMatrix4fv(p.index, GLsizei(n), GL_FALSE, f);
    }
}

// Walks one value section; returns the position after its end word, or null
// when the stream ends inside it.
const uint8_t* GfxDeviceGLES::ApplyValueSection(const uint8_t* s, const uint8_t* end,
                                                const std::vector<GpuValueParam>& list, int floats, int vectors,
                                                size_t cacheBase, int block)
{
    for (;;)
    {
        if (end - s < 4)
            return nullptr;
        // The low half of the header is the parameter index and the high half the element count:
        // 0x00020003 means two elements for parameter 3. An index of 0xFFFF closes the section
        // whatever the count says.
        uint32_t header;
        std::memcpy(&header, s, 4);
        s += 4;
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return s;
        const uint32_t n = header >> 16;
        if (index >= list.size())
            return nullptr;
        // The list is ordered scalars, then vectors, then matrices, so the index alone gives the
        // size of the data. With 2 floats and 3 vectors, indices 0-1 take 4 bytes per element, 2-4
        // take 16, and 5 onward take 64.
        const int kind = int(index) < floats ? 0 : int(index) < floats + vectors ? 1 : 2;
        const size_t bytes = size_t(n) * (kind == 0 ? 4 : kind == 1 ? 16 : 64);
        // Nothing is uploaded from an entry that the stream does not hold completely; the null
        // return ends the whole application in the caller.
        if (size_t(end - s) < bytes)
            return nullptr;
        const GpuValueParam& p = list[index];
        if (n > 0)
        {
            // The two shapes nearly every program uploads, outside a block:
            // one float vec4 (filtered against the cache with a fixed-size
            // compare) and float mat4s (sent as they stand).
            if (block < 0 && p.type == 0)
            {
                if (kind == 1 && n == 1 && p.columns == 4 && (p.flags & kGpuParamFlagMatrix) == 0)
                {
                    if (!CacheHoldsVector4(m_State.currentProgram->uniformCache, cacheBase + index, s))
                        m_Wrapper.gl.glUniform4fv(p.index, 1, reinterpret_cast<const float*>(s));
                    s += bytes;
                    continue;
                }
                if (kind == 2 && p.rows == 4 && p.columns == 4 && (p.flags & kGpuParamFlagMatrixAsVectors) == 0)
                {
                    m_Wrapper.gl.glUniformMatrix4fv(p.index, GLsizei(n), GL_FALSE, reinterpret_cast<const float*>(s));
                    s += bytes;
                    continue;
                }
            }
            // The matrix flag is tested as well as the range, so a parameter marked as a matrix
            // reaches the matrix path even from the vector range.
            if (kind == 2 || (p.flags & kGpuParamFlagMatrix) != 0)
                SetMatrixParameter(p, block, n, s);
            else if (p.columns == 1)
                SetScalarParameter(p, cacheBase + index, block, n, s);
            else
                SetVectorParameter(p, cacheBase + index, block, n, s);
        }
        s += bytes;
    }
}

// Makes the program current and plays one stream into it: the plain values, one section for each
// constant buffer in set order, a counted run of texture bindings, then pairs of buffer index and
// id up to -1. The value setters take the cache from m_State.currentProgram, so that must be this
// program when the stream carries values. Truncated data stops the walk, and whatever was applied
// before it stays applied.
void GfxDeviceGLES::ApplyProgramParameters(GlslGpuProgramGLES* program, const GpuProgramParamSet& params,
                                           const uint8_t* stream, size_t streamSize)
{
    if (program == nullptr || program->program == 0 || program->program == kGLDeletedName)
        return;
    // This comes before any value is sent, because the glUniform functions act on the current
    // program.
    DeviceUseProgram(program->program, program->HasTessellation(), uint32_t(program->patchOutputVertices));
    m_State.uniformBuffers.ResetBindingSlots();
    if (stream == nullptr)
        return;
    const uint8_t* s = stream;
    const uint8_t* end = stream + streamSize;
    s = ApplyValueSection(s, end, params.GetValueParams(), params.GetFloatCount(), params.GetVectorCount(), 0, -1);
    size_t cacheBase = params.GetValueParams().size();
    for (const GpuConstantBuffer& cb : params.GetConstantBuffers())
    {
        if (s == nullptr)
            return;
        // The slot is claimed even if the section turns out to hold just its end word, so a block
        // with no new values still gets its buffer. The returned entry is what the setters receive
        // as block.
        const uint32_t entry = m_State.uniformBuffers.SetBindingSlot(cb.nameId, cb.bindIndex, cb.size);
        s = ApplyValueSection(s, end, cb.values, cb.floatCount, cb.vectorCount, cacheBase, int(entry));
        cacheBase += cb.values.size();
    }
    if (s == nullptr || end - s < 4)
        return;
    uint32_t count;
    std::memcpy(&count, s, 4);
    s += 4;
    // Dividing the remaining bytes avoids a product of count and size that could overflow for a
    // corrupt count.
    if (size_t(end - s) / sizeof(GfxTextureBinding) < count)
        return;
    // The stream is not aligned for the bindings: copy them out in batches
    // on the stack (no heap work per draw).
    for (uint32_t done = 0; done < count;)
    {
        GfxTextureBinding bindings[kGLMaxTextureUnits];
        const uint32_t batch = std::min<uint32_t>(count - done, kGLMaxTextureUnits);
        std::memcpy(bindings, s + size_t(done) * sizeof(GfxTextureBinding), batch * sizeof(GfxTextureBinding));
        SetTextures(kShaderFragment, int(batch), bindings);
        done += batch;
    }
    s += count * sizeof(GfxTextureBinding);
    const std::vector<GpuBufferParam>& buffers = params.GetBufferParams();
    while (end - s >= 4)
    {
        int32_t index;
        std::memcpy(&index, s, 4);
        s += 4;
        // Either the end mark or an index without room for its id finishes the list.
        if (index == -1 || end - s < 4)
            break;
        uint32_t id;
        std::memcpy(&id, s, 4);
        s += 4;
        // A zero id or an index outside the set is skipped, and the walk continues with the next
        // pair.
        if (id != 0 && index >= 0 && size_t(index) < buffers.size())
        {
            const GpuBufferParam& b = buffers[size_t(index)];
            BindComputeBuffer(id, b.index, b.extra0, b.extra1, false, false);
        }
    }
}

// Sends the transform matrices that the changed inputs affect to the current program. Slot 0 is
// projection times world-view, 1 world-view, 2 world, 3 inverse world, 4 transposed world-view, 5
// inverse transposed world-view.
void GfxDeviceGLES::UploadBuiltinMatrices()
{
    GlslGpuProgramGLES* program = m_State.currentProgram;
    // Leaving here keeps the dirty bits, so the matrices are still due once a program and its
    // parameters are set.
    if (program == nullptr || m_State.currentParams == nullptr)
        return;
    const uint32_t dirty = m_State.transformDirty;
    if (dirty == 0)
        return;
    const BuiltinMatrixParam* entries = m_State.currentParams->GetBuiltinMatrixParams();
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    Matrix4x4f values[kBuiltinObjectMatrixCount];
    bool want[kBuiltinObjectMatrixCount] = {};
    MultiplyMatrices4x4(GetDeviceProjectionMatrix(), worldView, values[0]);
    // Slot 0 depends on every input, so any dirty bit calls for it. A dirty value of 4 sends it
    // alone, 2 adds slots 1, 4 and 5, and 1 sends all six.
    want[0] = true;
    if (dirty & 3)
    {
        values[1] = worldView;
        values[4] = worldView;
        values[4].Transpose();
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(worldView, inverse);
        values[5] = inverse;
        values[5].Transpose();
        want[1] = want[4] = want[5] = true;
    }
    if (dirty & 1)
    {
        values[2] = m_WorldMatrix;
        InvertMatrix4x4Affine(m_WorldMatrix, values[3]);
        want[2] = want[3] = true;
    }
    for (int i = 0; i < kBuiltinObjectMatrixCount; ++i)
    {
        const BuiltinMatrixParam& e = entries[i];
        // A negative location means that the program does not use this matrix.
        if (!want[i] || e.location < 0)
            continue;
        const float* m = values[i].GetPtr();
        if (e.constantBuffer == 0)
        {
            // The flag selects the form declared as four vec4, which needs the vector call.
            if (e.flag)
                m_Wrapper.gl.glUniform4fv(e.location, 4, m);
            else
                m_Wrapper.gl.glUniformMatrix4fv(e.location, 1, GL_FALSE, m);
            continue;
        }
        for (const GpuConstantBuffer& cb : m_State.currentParams->GetConstantBuffers())
        {
            // The key packs the name id into the low 16 bits and the size into the high 16: id 5
            // with 64 bytes gives 4194304 + 5 = 4194309. It must be built just like the value
            // stored in the matrix entry, or the buffer is not found and the matrix is not
            // written.
            const int32_t key = int32_t(uint32_t(cb.nameId) | (uint32_t(cb.size) << 16));
            if (key != e.constantBuffer)
                continue;
            const uint32_t entry = m_State.uniformBuffers.SetBindingSlot(cb.nameId, cb.bindIndex, cb.size);
            // Inside a block, location is the byte offset of the matrix, and 64 bytes are its 16
            // floats.
            m_State.uniformBuffers.SetData(entry, e.location, m, 64);
            break;
        }
    }
    // With the bits cleared the next call does nothing, so a program made current later receives
    // its matrices only after something marks them dirty again.
    m_State.transformDirty = 0;
}
