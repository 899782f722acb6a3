#pragma once

// ZazavEngine.UI.BaseMeshEffect: the base of effects that change the mesh of
// the graphic on their object. Switching the effect on or off, or animating
// it, asks that graphic to rebuild its vertices; the graphic runs every
// modifier on its object, enabled or not, so an effect that tests its own
// state leaves the mesh alone while off.
//
// BaseVertexEffect is the obsolete base of vertex-list effects: no
// behaviour.

#include "engine-api/UI/IMeshModifier.h"
#include "engine-api/UI/UIBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::UI
{
class Graphic;

class BaseMeshEffect : public UIBehaviour, public IMeshModifier
{
public:
    Graphic* m_Graphic = nullptr; // run-time cache of the object's graphic

    Graphic* get_graphic();

    // The mesh form: the mesh through a vertex helper and back; the helper's
    // lists are released also when the effect raises.
    void ModifyMesh(Mesh* mesh) override;
    void ModifyMesh(VertexHelper* vh) override = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;

private:
    void DirtyGraphic();
};

class BaseVertexEffect : public UIBehaviour
{
};

void RegisterBaseMeshEffect(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
