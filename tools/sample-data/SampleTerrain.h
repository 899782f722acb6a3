#pragma once

// The sample terrain, far from everything drawn: "SampleTerrain" (terrain
// data in "sharedassets0.assets": 257 x 257 samples of rolling heights, one
// unit apart, 16 high, a flat square of side 8 at sample 16383 in the
// middle, 60 trees of the prefab "SampleTree" (a capsule collider, and an
// LOD group of one cube) on a ring off it, and 200 of "SampleMeshTree" (the
// same purple cube, no LOD group), three near the view's foot, drawn by the
// terrain as meshes, the rest on a wider ring past the billboard distance 30); in level0 "Terrain" at kSampleTerrainPosition with a
// TerrainCollider and a spherical WindZone, and "TerrainCrate" (a unit cube
// with a Rigidbody and a BoxCollider, no renderer) dropped 20 above the
// square, where it comes to rest at kSampleTerrainCrateRest. The terrain
// draws its one splat layer, flat cyan, through the built-in diffuse
// splat shaders (lit by their fixed sun) through its own camera
// "TerrainView" (depth 1, clearing to magenta) in the viewport
// kSampleTerrainViewRect, 40 above the square looking 60 degrees down,
// with yellow grass details ahead of the square. The prefab's leaves are
// purple, of the built-in "Nature/SpeedTree" shader, with a Tree blown by
// the wind asset "SampleTreeWind"; one copy of it, "SampleTreeCopy" (a cube
// 6 on a side with its own Tree), stands on the terrain in the view,
// between its foot and the grass, and sways in the spherical zone's wind.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class ScriptMapper;
class SerializedFileWriter;
class Shader;
class Transform;

// In level0: the terrain, the crate, the view and the tree copy.
extern const int kSampleTerrainGameObjectCount;
extern const char* const kSampleTerrainTreeCopyName;
// The leaves' flat colour.
extern const float kSampleTerrainTreeColor[4];
extern const char* const kSampleTerrainName;
extern const char* const kSampleTerrainCrateName;
extern const Vector3f kSampleTerrainPosition;
extern const int kSampleTerrainTreeCount;
// Mesh trees (prototype 1, "SampleMeshTree") after the LOD trees: three near the view.
extern const int kSampleTerrainMeshTreeCount;
// The crate's centre height once it lies on the square.
extern const float kSampleTerrainCrateRest;
extern const char* const kSampleTerrainViewName;
// Normalized x0, y0 (from the bottom), x1, y1.
extern const float kSampleTerrainViewRect[4];
extern const float kSampleTerrainColor[4];
extern const float kSampleTerrainViewClearColor[4];
// The grass details: yellow billboards 1.5 square, one a 2 x 2 cell over
// the 16 x 16 patches right ahead of the view, 16 to 32 beyond the square.
extern const float kSampleTerrainDetailColor[4];
extern const int kSampleTerrainDetailCount;

// The terrain data with its cyan layer texture, a flat cyan material (of
// the unlit shader) a terrain may take as its template, and the tree prefab,
// in "sharedassets0.assets", the prefab drawn with that file's mesh and material.
void AddSampleTerrainAssets(SerializedFileWriter& w, int32_t meshID, int32_t materialID, Shader& unlitShader);
// The terrain, its view, the crate and the tree copy under "World", in level0.
void AddSampleTerrainObjects(SerializedFileWriter& w, Transform& world, int32_t sharedAssets);

// The terrain's shaders, found by name through the name map: the splat
// first passes "Nature/Terrain/Standard", "Nature/Terrain/Diffuse" and
// "Nature/Terrain/Specular" (each naming its "AddPassShader" and
// "BaseMapShader"), their additive add passes, the specular base shader and
// "Diffuse" (the base map's shader and every missing shader's fallback),
// the three detail shaders "Hidden/TerrainEngine/Details/..."
// ("BillboardWavingDoublePass", "Vertexlit", "WavingDoublePass"), the
// trees' "Hidden/TerrainEngine/BillboardTree" and "Nature/SpeedTree" (its
// "BillboardShader" the former; a flat "_Color" bent by the "_ST_Wind"
// vectors). A pass
// weighs its four layers by "_Control" and lights them with a fixed sun
// from above; the base-map shaders draw "_MainTex" times "_Color"; the
// detail shaders the atlas times the vertex colour, billboards opened
// along "_CameraRight" and "_CameraUp".
// In "globalgamemanagers" (local ids from 1900); the name map learns each
// by name. They stay out of the always-included list: with them there a
// run's shutdown logged a missing error shader.
void AddTerrainShaders(SerializedFileWriter& w, ScriptMapper* mapper);
