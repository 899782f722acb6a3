/*
 * Describes the script classes of the style tests to the image builder: a holder of the current
 * GUIStyle and RectOffset classes, and an older layout under the same field names. The public
 * function only hands over a callback; the classes are declared when that callback runs.
 */
#include "tests/Runtime/Scripting/Fields/GUIStyleFieldTestClasses.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace sf_test
{
namespace
{
void RegisterStyleClasses(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    const char* ns = "FieldTest";
    b.Class<StyleHolder>(ns, "StyleHolder")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(StyleHolder, style))
        .Field(ZZ_MEMBER(StyleHolder, offset))
        .Field(ZZ_MEMBER(StyleHolder, styles))
        .Field(ZZ_MEMBER(StyleHolder, offsets))
        .Field(ZZ_MEMBER(StyleHolder, after));
    // OldStyle is not a MonoBehaviour, so it needs the serializable mark for OldStyleHolder's
    // fields to be stored as nested data.
    b.Class<OldStyle>(ns, "OldStyle")
        .Serializable()
        .Field(ZZ_MEMBER(OldStyle, m_Name))
        .Field(ZZ_MEMBER(OldStyle, m_FontSize))
        .Field(ZZ_MEMBER(OldStyle, m_FixedWidth))
        .Field(ZZ_MEMBER(OldStyle, m_Unknown));
    b.Class<OldStyleHolder>(ns, "OldStyleHolder")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(OldStyleHolder, style))
        .Field(ZZ_MEMBER(OldStyleHolder, styles))
        .Field(ZZ_MEMBER(OldStyleHolder, after));
}
} // namespace

void RegisterGUIStyleTestImage()
{
    script::AddImageRegistrar("ScriptFieldTest.dll", &RegisterStyleClasses);
}
} // namespace sf_test
