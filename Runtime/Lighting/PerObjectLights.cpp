/*
 * Sorts the lights of one object into main, pixel, vertex and spherical harmonics lighting, and
 * writes light data into shader values, keywords and textures. CollectPerObjectLights takes a list
 * ranked by importance and appends a block with its light references to a PerObjectLightBuffer.
 * SetupForwardBaseLightConstants later turns such a block into shader constants, while the
 * additive and vertex-lit setups work from light data handed to them directly. Lights that change
 * category near a limit are faded by comparing their importance with that of their neighbours in
 * the list.
 */
#include "Runtime/Lighting/PerObjectLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/PerObjectLightLists.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// The first five have to stay consecutive, because ClearTypeKeywords switches them off as a range.
// The vertex light keyword lies outside it and is switched separately.
enum : ShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordVertexLight = 19,
};

void SetVector(BuiltinShaderValues& values, const char* name, const Vector4f& v)
{
    // A name that is not a built-in parameter is ignored without an error, so a misspelt name
    // shows up only as a value that never changes.
    int index = -1;
    if (FindBuiltinVectorParam(name, index))
        values.vectors[index] = v;
}

void SetMatrix(BuiltinShaderValues& values, const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        values.matrices[index] = m;
}

const Matrix4x4f& GetMatrix(const BuiltinShaderValues& values, const char* name)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        return values.matrices[index];
    // An unknown name yields identity, so callers can transform by the result without a test.
    return Matrix4x4f::identity;
}

void ClearTypeKeywords(ShaderPassContext& context)
{
    for (ShaderKeyword k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        context.keywords.Disable(k);
}

Vector4f ToVector(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}
} // namespace

uint8_t* PerObjectLightBuffer::Grow(size_t bytes)
{
    size_t at = m_Bytes.size();
    // Capacity at least doubles, so many small appends cause few reallocations: at a capacity of
    // 1024 with 1000 bytes used, asking for 100 more reserves 2048. A reallocation moves the data,
    // so pointers from earlier calls must not be kept. The new bytes are not initialised.
    if (at + bytes > m_Bytes.capacity())
        m_Bytes.reserve(std::max(m_Bytes.capacity() * 2, at + bytes));
    m_Bytes.resize_uninitialized(at + bytes);
    return m_Bytes.data() + at;
}

float LightAttenuationFaded(float x)
{
    // The falloff of AddLightToSH, with x in the place of squared distance over squared range.
    // From 0.64, which is 80% of the range, it is also faded in a straight line to reach zero at x
    // = 1. At x = 0.82 half of the plain value is left, about 0.023 instead of 0.047.
    float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.640000045f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - 0.640000045f) / 0.359999955f);
}

void LightAttenuation4(const float d[4], const float r[4], float out[4])
{
    // r stands where the other falloffs have the squared range and d where they have the squared
    // distance. No cut-off is applied at the range.
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + (25.0f / r[i]) * d[i]);
}

void AddLightToSH(const Vector3f& c, const Vector3f& e, const SharedLightData& light, SphericalHarmonicsL2& sh,
                  float w)
{
    Vector3f direction;
    ColorRGBAf color = light.m_FinalColor;
    // The direction points from the object to the light in both branches, so a directional light's
    // forward vector is negated.
    if (light.m_Type == kLightDirectional)
        direction = light.GetForward() * -1.0f;
    else
    {
        Vector3f d = light.GetPosition() - c;
        float dd = SqrMagnitude(d);
        // A light sitting on the centre has no usable direction. The zero vector avoids a division
        // by zero.
        direction = dd > 1e-5f ? d / std::sqrt(dd) : Vector3f(0, 0, 0);
        float q = SqrMagnitude(e);
        float range = light.GetEffectiveRange();
        float r2 = range * range;
        // The distance is not allowed below the size of the box, so a light close to or inside a
        // large object does not light all of it at nearly full strength.
        float atten = 1.0f / (1.0f + (25.0f / r2) * std::max(dd, q));
        // An object larger than the range is reached only in part, so its share shrinks further:
        // with a squared extent of 4 and a squared range of 1, a quarter is left.
        if (q > r2)
            atten *= r2 / q;
        color = color * atten;
    }
    sh.AddDirectionalLight(direction, color.r * w, color.g * w, color.b * w);
}

size_t CollectPerObjectLights(PerObjectLightBuffer& buffer, const LightListEntry* inList, int inCount,
                              const ActiveLights& active, const RenderNode& node, bool dropOffscreen,
                              const PerObjectLightParameters& params)
{
    const uint8_t flags = params.flags;
    const ActiveLight* records = active.lights.data();
    LightListEntry kept[32];
    dynamic_array<LightListEntry> filtered(kept, 32, kMemTempAlloc);
    // The array is built over the 32 stack entries, so its length is set to zero before push_back
    // adds the first light.
    filtered.resize_uninitialized(0);
    const LightListEntry* list = inList;
    int n = inCount;
    if ((flags & kPerObjectVertexLitPass) == 0 && dropOffscreen)
    {
        for (int i = 0; i < inCount; ++i)
            if (!records[inList[i].lightIndex].isOffscreenVertexLit)
                filtered.push_back(inList[i]);
        list = filtered.data();
        n = int(filtered.size());
    }
    // Room for the block and every reference it may take (one more for the
    // faded pixel light copied into the vertex slots).
    size_t offset = buffer.Size();
    // An offset is kept and returned instead of a pointer, because a later Grow may move the
    // buffer. The block pointer below stays good in this function since nothing grows after this.
    buffer.Grow(sizeof(PerObjectLights) + sizeof(const ActiveLight*) * (size_t(n) + 1));
    // Default-initialised: every path below sets the SH, so it is not
    // cleared first.
    PerObjectLights* block = new (&buffer.At(offset)) PerObjectLights;
    // The references follow the block directly, pixel lights first and vertex lights behind them.
    const ActiveLight** refs = reinterpret_cast<const ActiveLight**>(block + 1);

    // A vertex-lit pass takes the first eight lights of the ranked list as they are, with no main
    // light, no pixel lights and no ambient or probe term.
    if (flags & kPerObjectVertexLitPass)
    {
        block->sh.SetZero();
        int v = std::min(n, 8);
        for (int i = 0; i < v; ++i)
            refs[i] = &records[list[i].lightIndex];
        block->vertexLightCount = v;
        return offset;
    }

    uint32_t layerBit = 1u << (uint32_t(node.layer) & 31);
    // The first active light becomes the main light if the node's layer is in its culling mask and
    // it has no cookie. This happens even when the list is empty or only the main light is wanted.
    if (active.hasMainLight && !active.lights.empty() && (records[0].cullingMask & layerBit) != 0 &&
        !records[0].hasCookie)
        block->mainLight = &records[0];
    // With probe lighting the sum starts at zero instead of the ambient term, since the probe is
    // added at the end.
    if (flags & kPerObjectProbeLighting)
        block->sh.SetZero();
    else if (params.probeContext != nullptr)
        block->sh = params.probeContext->ambientSH;
    else
        block->sh.SetZero();

    const bool lightmapped = (flags & kPerObjectLightmapped) != 0;
    // Vertex lights are gathered apart and placed after the pixel lights.
    const ActiveLight* vertexRefs[5];
    int lastAutoPixel = -1;
    if ((flags & kPerObjectOnlyMainLight) == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const ActiveLight& R = records[list[i].lightIndex];
            bool realtimeOnLightmapped = lightmapped && R.lightmapBakeType == 0;
            if (&R == &records[0] && block->mainLight != nullptr && !realtimeOnLightmapped)
                continue;
            // If the first active light did not qualify, the highest ranked directional light that
            // does takes the main slot and uses up no pixel light.
            if (block->mainLight == nullptr && R.lightRenderMode != kLightRenderModeNotImportant &&
                R.lightType == kLightDirectional && !realtimeOnLightmapped && !R.hasCookie)
            {
                block->mainLight = &R;
                continue;
            }
            bool pixel;
            // Important lights become pixel lights even above maxPixelLights, yet they count
            // towards it. With a limit of 2, one important light and three automatic ones, the
            // important light and one automatic light are per pixel and the other two move on to
            // the vertex or spherical harmonics step.
            if (R.lightRenderMode == kLightRenderModeImportant)
                pixel = (flags & kPerObjectNoPixelLights) == 0;
            else if (R.lightRenderMode == kLightRenderModeNotImportant)
                pixel = false;
            else
                pixel = block->pixelLightCount < params.maxPixelLights && (flags & kPerObjectNoPixelLights) == 0;
            if (pixel)
            {
                refs[block->pixelLightCount++] = &R;
                // Remembers the list position of an automatic light that used up the last pixel
                // slot. That is the light which would pop when the ranking changes, so it is the
                // one to fade.
                if (block->pixelLightCount == params.maxPixelLights && R.lightRenderMode != kLightRenderModeImportant)
                    lastAutoPixel = i;
                continue;
            }
            // A lightmapped object takes no vertex or spherical harmonics lights, so whatever is
            // not a pixel light is dropped.
            if (lightmapped)
                continue;
            // Directional lights and those past the fourth vertex light are folded into the
            // spherical harmonics, which can take any number at no extra cost in shader constants.
            if (R.lightType == kLightDirectional || block->vertexLightCount > 3)
                AddLightToSH(node.worldAABB.center, node.worldAABB.extent, *R.lightData, block->sh, 1.0f);
            else
                vertexRefs[block->vertexLightCount++] = &R;
        }
        const int P = block->pixelLightCount, V = block->vertexLightCount;
        for (int k = 0; k < V; ++k)
            refs[P + k] = vertexRefs[k];

        // Fades.
        int k = P + V - 1;
        int l = lastAutoPixel;
        // The fade needs a neighbour on both sides in the list. A gap of 1000 or more means that a
        // render mode bias separates them, and then no fade is computed.
        if (l >= 1 && l < n - 1 && list[l - 1].importance - list[l + 1].importance < 1000.0f)
        {
            // Shows where the light lies between its neighbours. Importances of 10, 6 and 2 give 4
            // / 8.001, about 0.5. As the light nears the next one in rank, the value goes to 0.
            // The small addend avoids dividing by zero when all three are equal.
            float f = (list[l].importance - list[l + 1].importance) /
                      ((list[l - 1].importance - list[l + 1].importance) + 0.001f);
            block->pixelLightFade = std::clamp(f, 0.0f, 1.0f);
            if (!lightmapped)
            {
                const ActiveLight& L = records[list[l].lightIndex];
                // A directional light can't go into a vertex slot, so the rest of its strength is
                // added to the spherical harmonics.
                if (L.lightType == kLightDirectional)
                    AddLightToSH(node.worldAABB.center, node.worldAABB.extent, *L.lightData, block->sh,
                                 1.0f - block->pixelLightFade);
                else
                {
                    // Moves the vertex references up by one, from the back so that none is
                    // overwritten, using the spare place reserved in the buffer. The last pixel
                    // light is then repeated in the first vertex slot, which
                    // SetupForwardBaseLightConstants scales by 1 − pixelLightFade.
                    for (int m = P + V; m > P; --m)
                        refs[m] = refs[m - 1];
                    refs[P] = refs[P - 1];
                    block->vertexLightCount = std::min(V + 1, 4);
                    // With four vertex lights already present the copy pushes the last one out, so
                    // the position used for the vertex fade steps back: for P = 2 and V = 4, k
                    // goes from 5 to 4.
                    if (V > 3)
                        k = P + V - 2;
                }
            }
        }
        if (block->vertexLightCount >= 1)
        {
            block->vertexLightFade = 1.0f;
            // The same measure as the pixel fade, taken at the end of the vertex lights. Without
            // two neighbours the fade stays at 1.
            if (k >= 1 && k < n - 1 && list[k - 1].importance - list[k + 1].importance < 1000.0f)
            {
                float f = (list[k].importance - list[k + 1].importance) /
                          ((list[k - 1].importance - list[k + 1].importance) + 0.001f);
                block->vertexLightFade = std::clamp(f, 0.0f, 1.0f);
            }
        }
    }

    if ((flags & kPerObjectProbeLighting) && node.GetLightProbeUsage() == 1 && params.probeContext != nullptr)
    {
        // The probe step comes last because the occlusion is asked for the main light, which has
        // to be settled by then. It is null when there is none.
        const SharedLightData* L = block->mainLight != nullptr ? block->mainLight->lightData : nullptr;
        SphericalHarmonicsL2 probe;
        float occlusion;
        // A node with this bit reads the one probe stored under its index. Other nodes interpolate
        // between probes at their coordinates.
        if (node.flags & kFixedLightProbeCellBit)
        {
            params.probeContext->GetProbeSH(node.lastLightProbeTetIndex, probe);
            occlusion = params.probeContext->GetProbeOcclusion(node.lastLightProbeTetIndex, L);
        }
        else
        {
            params.probeContext->InterpolateSH(node.lightProbeCoordinates, probe);
            occlusion = params.probeContext->InterpolateOcclusion(node.lightProbeCoordinates, L);
        }
        block->sh.Add(probe);
        block->mainLightOcclusion = occlusion;
    }
    return offset;
}

bool CalculateWorldToLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& W = light.m_WorldToLight;
    if (light.m_Type == kLightSpot || light.m_Type == kLightArea)
    {
        float range = light.GetEffectiveRange();
        Matrix4x4f S, P, tmp;
        S.SetScale(Vector3f(1.0f / range, 1.0f / range, 1.0f / range));
        P.SetIdentity();
        P.Get(3, 0) = 0;
        P.Get(3, 1) = 0;
        // The last row makes w equal to 2z over the cotangent. With a cotangent of 1 a point on
        // the cone's edge has x = z, so x / w is 0.5 at any depth and the cone spans −0.5 to 0.5.
        // The scale applied first brings the range to 1.
        P.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
        P.Get(3, 3) = 0;
        MultiplyMatrices4x4(S, W, tmp);
        MultiplyMatrices4x4(P, tmp, out);
        return true;
    }
    if (light.m_Type == kLightPoint)
    {
        Matrix4x4f S;
        S.SetScale(Vector3f(1.0f / light.m_Range, 1.0f / light.m_Range, 1.0f / light.m_Range));
        MultiplyMatrices4x4(S, W, out);
        return true;
    }
    if (light.m_Type == kLightDirectional && light.m_HasCookie)
    {
        Matrix4x4f S, T, tmp;
        // Maps the cookie's width to 0 to 1 around the light's axis: for a size of 10, x = −5
        // gives 0, x = 0 gives 0.5 and x = 5 gives 1. Depth is flattened, since a directional
        // cookie does not depend on it.
        S.SetScale(Vector3f(1.0f / light.m_CookieSize, 1.0f / light.m_CookieSize, 0.0f));
        T.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        MultiplyMatrices4x4(S, W, tmp);
        MultiplyMatrices4x4(T, tmp, out);
        return true;
    }
    // A directional light without a cookie needs no matrix. The output is not written in this
    // case, so callers have to test the result before using it.
    return false;
}

void SetLightTypeKeywords(const SharedLightData& light, ShaderPassContext& context)
{
    // Clearing first leaves at most one type keyword on, whatever the previous light was. A type
    // not listed below ends with none.
    ClearTypeKeywords(context);
    switch (light.m_Type)
    {
    case kLightSpot: context.keywords.Enable(kKeywordSpot); break;
    case kLightDirectional:
        context.keywords.Enable(light.m_HasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
        break;
    case kLightPoint: context.keywords.Enable(light.m_HasCookie ? kKeywordPointCookie : kKeywordPoint); break;
    default: break;
    }
}

void SetLightColorAndTexture(const SharedLightData& light, BuiltinShaderValues& values, ShaderPassContext& context,
                             const LightCookieBinding* cookie, const LightCookieBinding* spotTexture,
                             const LightCookieBinding* pointTexture, float factor)
{
    const Vector4f& c = light.m_PerObject.color;
    SetVector(values, "_LightColor0", Vector4f(c.x * factor, c.y * factor, c.z * factor, c.w * factor));
    const LightCookieBinding* texture = nullptr;
    // The light's own cookie comes first. Spot and point lights otherwise use the texture passed
    // for their type, and when none is found the texture binding is left as it was.
    if (light.m_HasCookie && cookie != nullptr)
        texture = cookie;
    else if (light.m_Type == kLightSpot)
        texture = spotTexture;
    else if (light.m_Type == kLightPoint)
        texture = pointTexture;
    if (texture != nullptr)
        context.properties.SetTextureRaw(FastPropertyName("_LightTexture0").index, texture->textureID,
                                         texture->dimension, 0);
}

void SetupForwardBaseLightConstants(const PerObjectLights& B, BuiltinShaderValues& values, ShaderPassContext& context,
                                    const LightCookieBinding* spotTexture, const LightCookieBinding* pointTexture)
{
    const ActiveLight* const* vertex = B.GetVertexLights();
    // Unused slots keep a black colour and an attenuation factor of 1, so a partly filled set
    // holds defined values.
    float X[4] = {0, 0, 0, 0}, Y[4] = {0, 0, 0, 0}, Z[4] = {0, 0, 0, 0}, A[4] = {1, 1, 1, 1};
    Vector4f C[4] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    int count = std::min(B.vertexLightCount, 4);
    for (int i = 0; i < count; ++i)
    {
        float f = 1.0f;
        // The pixel fade is tested first, so a single vertex light gets 1 − pixelLightFade and not
        // vertexLightFade. A pixel fade of 0.25 scales slot 0 by 0.75.
        if (i == 0 && B.pixelLightFade != 1.0f)
            f = 1.0f - B.pixelLightFade;
        else if (i == count - 1)
            f = B.vertexLightFade;
        const SharedLightData& d = *vertex[i]->lightData;
        Vector3f p = d.GetPosition();
        X[i] = p.x;
        Y[i] = p.y;
        Z[i] = p.z;
        float range = d.GetEffectiveRange();
        // The factor that multiplies the squared distance in the falloff: a range of 10 gives
        // 0.25.
        A[i] = 25.0f / (range * range);
        const Vector4f& c = d.m_PerObject.color;
        C[i] = Vector4f(c.x * f, c.y * f, c.z * f, c.w * f);
    }
    // With no vertex lights only the keyword changes. Otherwise all four slots are written, which
    // removes what a previous object left in them.
    if (count == 0)
        context.keywords.Disable(kKeywordVertexLight);
    else
    {
        SetVector(values, "zazav_4LightPosX0", Vector4f(X[0], X[1], X[2], X[3]));
        SetVector(values, "zazav_4LightPosY0", Vector4f(Y[0], Y[1], Y[2], Y[3]));
        SetVector(values, "zazav_4LightPosZ0", Vector4f(Z[0], Z[1], Z[2], Z[3]));
        SetVector(values, "zazav_4LightAtten0", Vector4f(A[0], A[1], A[2], A[3]));
        static const char* const kColors[4] = {"zazav_LightColor0", "zazav_LightColor1", "zazav_LightColor2",
                                               "zazav_LightColor3"};
        for (int i = 0; i < 4; ++i)
            SetVector(values, kColors[i], C[i]);
        context.keywords.Enable(kKeywordVertexLight);
    }
    if (B.mainLight != nullptr)
    {
        const SharedLightData& d = *B.mainLight->lightData;
        // The fourth component tells the two kinds apart: 0 goes with a direction towards the
        // light, and 1 with a position, as in SetupForwardAddLightConstants.
        SetVector(values, "_WorldSpaceLightPos0", ToVector(d.GetForward() * -1.0f, 0.0f));
        Matrix4x4f m;
        if (CalculateWorldToLightMatrix(d, m))
            SetMatrix(values, "zazav_WorldToLight", m);
        SetLightTypeKeywords(d, context);
        // The main light's occlusion is passed as the colour factor, so an occluded object
        // receives a darker main light.
        SetLightColorAndTexture(d, values, context, &B.mainLight->cookie, spotTexture, pointTexture,
                                B.mainLightOcclusion);
    }
    else
    {
        // Black is written explicitly, because the values would otherwise still hold the main
        // light of an earlier object.
        SetVector(values, "_WorldSpaceLightPos0", Vector4f(0, 0, 0, 0));
        SetVector(values, "_LightColor0", Vector4f(0, 0, 0, 0));
    }
}

void SetupForwardAddLightConstants(const SharedLightData& d, BuiltinShaderValues& values, ShaderPassContext& context,
                                   const LightCookieBinding* cookie, const LightCookieBinding* spotTexture,
                                   const LightCookieBinding* pointTexture, float factor)
{
    if (d.m_Type == kLightDirectional)
        SetVector(values, "_WorldSpaceLightPos0", ToVector(d.GetForward() * -1.0f, 0.0f));
    else
        SetVector(values, "_WorldSpaceLightPos0", ToVector(d.GetPosition(), 1.0f));
    Matrix4x4f m;
    if (CalculateWorldToLightMatrix(d, m))
        SetMatrix(values, "zazav_WorldToLight", m);
    SetLightTypeKeywords(d, context);
    SetLightColorAndTexture(d, values, context, cookie, spotTexture, pointTexture, factor);
}

void SetupVertexLights(int count, const ActiveLight* const* lights, BuiltinShaderValues& values,
                       ShaderPassContext& context)
{
    PerObjectLightData records[8];
    int c = std::min(count, 8);
    for (int i = 0; i < c; ++i)
    {
        // Works on copies, since the light data may be shared. The visibility fade scales red,
        // green and blue, while alpha is always 1.
        records[i] = lights[i]->lightData->m_PerObject;
        float fade = lights[i]->visibilityFade;
        records[i].color = Vector4f(records[i].color.x * fade, records[i].color.y * fade, records[i].color.z * fade, 1);
    }
    SetupVertexLightConstants(c, records, values, context);
}

void SetupVertexLightConstants(int c, const PerObjectLightData* records, BuiltinShaderValues& values,
                               ShaderPassContext& context)
{
    static const char* const kColor[8] = {"zazav_LightColor0", "zazav_LightColor1", "zazav_LightColor2",
                                          "zazav_LightColor3", "zazav_LightColor4", "zazav_LightColor5",
                                          "zazav_LightColor6", "zazav_LightColor7"};
    static const char* const kPosition[8] = {"zazav_LightPosition0", "zazav_LightPosition1", "zazav_LightPosition2",
                                             "zazav_LightPosition3", "zazav_LightPosition4", "zazav_LightPosition5",
                                             "zazav_LightPosition6", "zazav_LightPosition7"};
    static const char* const kSpot[8] = {"zazav_SpotDirection0", "zazav_SpotDirection1", "zazav_SpotDirection2",
                                         "zazav_SpotDirection3", "zazav_SpotDirection4", "zazav_SpotDirection5",
                                         "zazav_SpotDirection6", "zazav_SpotDirection7"};
    static const char* const kAtten[8] = {"zazav_LightAtten0", "zazav_LightAtten1", "zazav_LightAtten2",
                                          "zazav_LightAtten3", "zazav_LightAtten4", "zazav_LightAtten5",
                                          "zazav_LightAtten6", "zazav_LightAtten7"};
    // Bounds the count for the name tables, which have eight entries. A negative count becomes 0
    // and gives a set without lights.
    c = std::clamp(c, 0, 8);
    const Matrix4x4f& V = GetMatrix(values, "zazav_MatrixV");
    bool anySpot = false, anyLocal = false;
    for (int i = 0; i < c; ++i)
    {
        const PerObjectLightData& e = records[i];
        SetVector(values, kColor[i], e.color);
        // For a directional light the position field carries a direction, so it is transformed
        // without translation and negated. Other lights are moved to view space as points.
        if (e.type == kLightDirectional)
        {
            Vector3f dir = V.MultiplyVector3(Vector3f(e.position.x, e.position.y, e.position.z));
            SetVector(values, kPosition[i], ToVector(dir * -1.0f, 0.0f));
        }
        else
        {
            anyLocal = true;
            Vector3f p = V.MultiplyPoint3(Vector3f(e.position.x, e.position.y, e.position.z));
            SetVector(values, kPosition[i], ToVector(p, 1.0f));
        }
        // These values stand for a light without a cone. No cosine is below −1, so a comparison
        // with it excludes no direction.
        float m = -1.0f, o = 1.0f;
        if (e.spotAngle > 0.0f)
        {
            anySpot = true;
            float a = e.spotAngle / 360.0f * 2.0f * float(M_PI);
            Vector3f sd = V.MultiplyVector3(Vector3f(e.spotDirection.x, e.spotDirection.y, e.spotDirection.z));
            SetVector(values, kSpot[i], ToVector(sd * -1.0f, 0.0f));
            // The cosine of half the cone angle, paired below with the inverse of the step up to
            // the cosine of a quarter. A 60 degree spot gives cos 30° = 0.866 and cos 15° = 0.966,
            // so the scale is about 10. A very narrow cone can make the difference zero, and then
            // 1 is used.
            m = std::cos(a / 2.0f);
            float diff = std::cos(a / 4.0f) - m;
            o = diff != 0.0f ? 1.0f / diff : 1.0f;
        }
        else
            SetVector(values, kSpot[i], Vector4f(0, 0, 1, 0));
        SetVector(values, kAtten[i], Vector4f(m, o, e.attenuation, e.range * e.range));
    }
    // Unused slots are set to black with a non-zero direction. Their spot direction and
    // attenuation keep the earlier values.
    for (int i = c; i < 8; ++i)
    {
        SetVector(values, kColor[i], Vector4f(0, 0, 0, 0));
        SetVector(values, kPosition[i], Vector4f(0, 0, 1, 0));
    }
    SetVector(values, "zazav_VertexLightParams", Vector4f(float(c), 0, 1, 0));
    ClearTypeKeywords(context);
    // One keyword serves the whole set, so a single spot among point lights selects the spot
    // variant, which the neutral cone values above allow for. Directional lights alone leave all
    // type keywords off.
    if (anySpot)
        context.keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        context.keywords.Enable(kKeywordPoint);
}

void SetLightScissorRect(const LightScreenRect rects[2], bool useEye, const float viewport[4], uint32_t flags,
                         GfxDevice& device)
{
    int eye = useEye ? std::clamp(device.GetStereoEyeIndex(), 0, 1) : 0;
    const LightScreenRect& r = rects[eye];
    // The rectangle is in fractions of the viewport, whose last two values are its width and
    // height.
    float x = r.x * viewport[2], w = r.width * viewport[2];
    float y = r.y * viewport[3], h = r.height * viewport[3];
    // With bit 0 set the rectangle stays relative to the viewport's corner and the origin is not
    // added.
    if ((flags & 1u) == 0)
    {
        x += viewport[0];
        y += viewport[1];
    }
    RectInt rect;
    rect.x = int32_t(std::lround(x));
    rect.y = int32_t(std::lround(y));
    // The edges are rounded and the size is their difference, so rectangles that share an edge
    // neither overlap nor leave a gap. With x = 0.4 and w = 10.2 the edges are 0 and 11 and the
    // width is 11, whereas rounding the width alone would give 10.
    rect.width = int32_t(std::lround(x + w)) - rect.x;
    rect.height = int32_t(std::lround(y + h)) - rect.y;
    device.SetScissorRect(rect);
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    // The rectangle is ignored when the scissor is switched off.
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
