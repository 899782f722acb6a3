#pragma once

// ZazavEngine.UI.IMeshModifier and IMaterialModifier: components on a
// graphic's object that change its mesh or its material after the graphic
// made them, in component order, each seeing the one before's result.

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Material;
class Mesh;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class VertexHelper;

class IMeshModifier
{
public:
    virtual void ModifyMesh(Mesh* mesh) = 0; // the older, mesh-based path
    virtual void ModifyMesh(VertexHelper* verts) = 0;

protected:
    ~IMeshModifier() = default;
};

class IMaterialModifier
{
public:
    virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;

protected:
    ~IMaterialModifier() = default;
};

void RegisterModifierInterfaces(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
