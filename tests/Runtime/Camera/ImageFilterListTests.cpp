// A camera's image-filter lists: each keeps the component order of the
// behaviours on the game object whatever order they joined in, an entry
// joins once, and the opaque flag picks the list.

#include "Runtime/Camera/ImageFilters.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
void FilterA(void*, RenderTexture*, RenderTexture*) {}
void FilterB(void*, RenderTexture*, RenderTexture*) {}
} // namespace

TEST_F(CameraTest, ImageFiltersKeepComponentOrderAndJoinOnce)
{
    Camera* camera = MakeCamera("Camera");
    CameraMessageProbe* first = AddProbe(camera);
    CameraMessageProbe* second = AddProbe(camera);
    auto entry = [](void* behaviour, ImageFilters::ImageFilterFunction f, bool opaque)
    {
        ImageFilters::ImageFilterEntry e;
        e.behaviour = behaviour;
        e.function = f;
        e.opaque = opaque;
        return e;
    };
    camera->AddImageFilter(entry(static_cast<Zazav::Component*>(second), &FilterA, false));
    camera->AddImageFilter(entry(static_cast<Zazav::Component*>(first), &FilterA, false));
    // Equal indices keep the order they came in.
    camera->AddImageFilter(entry(static_cast<Zazav::Component*>(first), &FilterB, false));
    camera->AddImageFilter(entry(static_cast<Zazav::Component*>(second), &FilterA, false));
    const ImageFilters::ImageFilterState& filters = camera->GetImageFilters();
    ASSERT_EQ(filters.regular.size(), 3u);
    EXPECT_EQ(filters.regular[0].behaviour, static_cast<Zazav::Component*>(first));
    EXPECT_EQ(filters.regular[0].function, &FilterA);
    EXPECT_EQ(filters.regular[1].function, &FilterB);
    EXPECT_EQ(filters.regular[2].behaviour, static_cast<Zazav::Component*>(second));
    EXPECT_FALSE(camera->HasImageFilters(true));

    // Turning opaque moves the entry to the other list.
    camera->AddImageFilter(entry(static_cast<Zazav::Component*>(first), &FilterB, true));
    EXPECT_EQ(filters.regular.size(), 2u);
    ASSERT_EQ(filters.opaque.size(), 1u);
    camera->RemoveImageFilter(entry(static_cast<Zazav::Component*>(first), &FilterB, false));
    EXPECT_FALSE(camera->HasImageFilters(true));
    EXPECT_EQ(filters.regular.size(), 2u);
}
