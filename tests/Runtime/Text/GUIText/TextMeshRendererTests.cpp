// TextMesh handing its mesh to the MeshRenderer of its game object: the
// renderer draws the component's own mesh, a missing first material becomes
// the font's, a renderer without material slots keeps none and a first
// material that resolves stays.

#include <gtest/gtest.h>

#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Text/TextMesh.h"
#include "tests/Runtime/Text/GUIText/GUITextFixture.h"

using TextRenderingPrivate::TextMesh;

namespace
{
class TextMeshRenderer : public GUITextFixture
{
protected:
    void TearDown() override
    {
        for (TextMesh* t : made)
            t->CleanupOnDestroy();
        GUITextFixture::TearDown();
    }
    // A game object with a renderer of `slots` material slots (the first set
    // to `first`) and a TextMesh on the fixture's font.
    TextMesh* MakeSign(MeshRenderer*& renderer, int slots, Material* first)
    {
        renderer = NewTestObject<MeshRenderer>();
        GameObject* go = MakeTestGameObject("sign", nullptr, renderer);
        renderer->SetMaterialCount(slots);
        if (first != nullptr)
            renderer->SetMaterial(first->GetInstanceID(), 0);
        TextMesh* t = NewTestObject<TextMesh>();
        t->Reset();
        t->m_Text = CoreString("sign");
        t->m_Font = PPtr<Font>(font->GetInstanceID());
        go->AddComponentInternal(t);
        made.push_back(t);
        return t;
    }
    std::vector<TextMesh*> made;
};
} // namespace

TEST_F(TextMeshRenderer, TheRendererDrawsTheTextMeshWithTheFontsMaterialWhereItsFirstIsMissing)
{
    MeshRenderer* renderer = nullptr;
    TextMesh* t = MakeSign(renderer, 1, nullptr);
    t->AfterLoad(0);
    ASSERT_NE(t->GetMesh(), nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), t->GetMesh()->GetInstanceID());
    EXPECT_EQ(t->GetMesh()->GetVertexCount(), 4u * 5);
    EXPECT_EQ(renderer->GetMaterial(0), material->GetInstanceID());

    // No slots: none is added. A first material that resolves stays.
    MeshRenderer* bare = nullptr;
    MakeSign(bare, 0, nullptr)->AfterLoad(0);
    EXPECT_EQ(bare->GetMaterialCount(), 0);
    Material* own = Material::CreateMaterial(material->GetShader(), 0);
    MeshRenderer* kept = nullptr;
    MakeSign(kept, 2, own)->AfterLoad(0);
    EXPECT_EQ(kept->GetMaterial(0), own->GetInstanceID());
}

TEST_F(TextMeshRenderer, ARendererAddedLaterGetsTheMeshOnlyWhileTheObjectIsActive)
{
    TextMesh* t = NewTestObject<TextMesh>();
    t->Reset();
    t->m_Text = CoreString("later");
    t->m_Font = PPtr<Font>(font->GetInstanceID());
    made.push_back(t);
    GameObject* go = MakeTestGameObject("sign", nullptr, t);
    go->SetSelfActiveFlagInternal(false);
    MeshRenderer* renderer = NewTestObject<MeshRenderer>();
    renderer->SetMaterialCount(1);
    go->AddComponentInternal(renderer);
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetMaterial(0), 0);
    go->SetSelfActiveFlagInternal(true);
    t->SetupMeshRenderer();
    EXPECT_EQ(renderer->GetSharedMeshID(), t->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), material->GetInstanceID());
}
