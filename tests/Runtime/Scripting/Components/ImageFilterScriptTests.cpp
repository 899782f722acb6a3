// A script with "OnRenderImage" on a camera's game object joins the
// camera's image filters while it is enabled; the entry calls the script
// with the source and destination textures' managed objects.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Textures/Texture.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Fixture for the image filter test. The call records of RenderImageTwo are static and outlive a
// test, so they are emptied on both sides of it, and calls[0] is then this test's own first call.
class ImageFilterScriptTest : public ScriptComponentWorld
{
protected:
    void RegisterExtraClasses() override
    {
        Camera::RegisterClass();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
    }
    void SetUp() override
    {
        ScriptComponentWorld::SetUp();
        sc_test::RenderImageTwo::calls.clear();
    }
    void TearDown() override
    {
        // The records hold pointers to managed objects, so they go before the world they point
        // into is torn down.
        sc_test::RenderImageTwo::calls.clear();
        ScriptComponentWorld::TearDown();
    }
};

TEST_F(ImageFilterScriptTest, AnEnabledScriptIsACameraFilterThatRendersThroughItsOnRenderImage)
{
    GameObject* go = NewGameObject("Camera");
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    go->AddComponentInternal(camera);
    MonoBehaviour* filter = AddBehaviour(go, "RenderImageTwo");
    // The control: Runner has no OnRenderImage, so the list size of 1 below shows that being an
    // enabled script is not enough.
    MonoBehaviour* plain = AddBehaviour(go, "Runner");
    Wake(filter);
    Wake(plain);
    ASSERT_TRUE(camera->HasImageFilters(false)) << "no attribute: a final-phase filter";
    EXPECT_FALSE(camera->HasImageFilters(true));
    ASSERT_EQ(camera->GetImageFilters().regular.size(), 1u) << "a script without OnRenderImage is no filter";

    RenderTexture* source = NewTestObject<RenderTexture>();
    RenderTexture* destination = NewTestObject<RenderTexture>();
    // A copy, so the calls below do not depend on the camera's list.
    const ImageFilters::ImageFilterEntry entry = camera->GetImageFilters().regular[0];
    // The entry is a plain function that takes its behaviour as the first argument, so the test
    // can run it without rendering a camera.
    entry.function(entry.behaviour, source, destination);
    ASSERT_EQ(sc_test::RenderImageTwo::calls.size(), 1u);
    const sc_test::RenderImageTwo::Call& call = sc_test::RenderImageTwo::calls[0];
    EXPECT_EQ(static_cast<void*>(call.self), static_cast<void*>(filter->GetInstance()));
    // The script must get the same managed object that wraps the native texture, not another
    // object for it.
    EXPECT_EQ(static_cast<void*>(call.source), static_cast<void*>(ScriptingWrapperFor(source)));
    EXPECT_EQ(static_cast<void*>(call.destination), static_cast<void*>(ScriptingWrapperFor(destination)));
    // The back buffer reaches the script as null.
    entry.function(entry.behaviour, source, nullptr);
    ASSERT_EQ(sc_test::RenderImageTwo::calls.size(), 2u);
    EXPECT_EQ(sc_test::RenderImageTwo::calls[1].destination, nullptr);

    filter->SetEnabled(false);
    EXPECT_FALSE(camera->HasImageFilters(false)) << "disabled, the script leaves the camera";
    filter->SetEnabled(true);
    // A size of exactly 1 also shows that enabling did not add a second entry beside an old one.
    EXPECT_EQ(camera->GetImageFilters().regular.size(), 1u) << "enabled again, it is listed once";
}
} // namespace
