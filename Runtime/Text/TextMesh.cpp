/*
 * Shows a string through the MeshRenderer on the same game object, using a hidden mesh that the
 * component owns. SetupMeshRenderer connects mesh and material, and ApplyToMesh asks the text mesh
 * generator for a layout, then copies it into the owned mesh with anchor offset and scale applied.
 * AfterLoad runs both for active objects. Constructor and destructor keep a shared list of
 * instances, which RefreshAll walks to regenerate them.
 */
#include "Runtime/Text/TextMesh.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Utilities/UTF16String.h"

namespace TextRenderingPrivate
{
namespace
{
dynamic_array<TextMesh*>& LiveTextMeshes()
{
    // Allocated once and not deleted, so the list is still there for destructors that run late in
    // shutdown.
    static dynamic_array<TextMesh*>* meshes = new dynamic_array<TextMesh*>(kMemFont);
    return *meshes;
}

// Repeats the setup on this message, because SetupMeshRenderer does nothing while the object has
// no MeshRenderer.
void OnTextMeshDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

void InitializeTextMeshClass()
{
    MessageHandler& handler = GetMessageHandler();
    // If the handler already has classes, its callbacks are resolved again after this
    // registration; otherwise no resolving is done here.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<TextMesh>(), kOnDidAddComponent, &OnTextMeshDidAddComponent,
                                    TypeOf<Zazav::Component>());
    if (resolved)
        handler.ResolveCallbacks();
}

Mesh* NewHiddenMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    // The owner refers to the mesh by instance ID, with 0 meaning none, so the mesh must have one
    // before it is returned.
    if (mesh->GetInstanceID() == 0)
        Object::AssignInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(0);
    mesh->SetHideFlags(61);
    return mesh;
}
} // namespace

TextMesh::TextMesh(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode)
{
    LiveTextMeshes().push_back(this);
}

TextMesh::~TextMesh()
{
    dynamic_array<TextMesh*>& meshes = LiveTextMeshes();
    if (TextMesh** it = std::find(meshes.begin(), meshes.end(), this); it != meshes.end())
        meshes.erase(it);
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(3);
    // The order of these calls is the order of the fields in a stream, so moving one changes the
    // data layout.
    transfer.Transfer(m_Text, "m_Text", 1);
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::Reset()
{
    Zazav::Component::Reset();
    // Text, font, font size, style, rich text flag and colour are not among the fields set here.
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::CleanupOnDestroy()
{
    // The mesh belongs to this component alone, so it goes with it. Looking it up by ID copes with
    // a mesh that has already been destroyed.
    if (Object* mesh = PPtr<Object>::Dereference(m_MeshID))
        DestroySingleObject(mesh);
    m_MeshID = 0;
    Zazav::Component::CleanupOnDestroy();
}

void TextMesh::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    if (IsActiveInHierarchy())
    {
        // The renderer gets its mesh and material first, then the mesh is filled.
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

// Creates the mesh on first use, and again if the old one is gone or the ID now names another
// type. After a failed creation the ID is 0, so the next call tries again.
Mesh* TextMesh::GetMesh()
{
    Object* existing = PPtr<Object>::Dereference(m_MeshID);
    if (existing != nullptr && existing->Is<Mesh>())
        return static_cast<Mesh*>(existing);
    Mesh* mesh = NewHiddenMesh();
    m_MeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    return mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font; font != nullptr)
        return font;
    return TextRendering::GetBuiltinFont();
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    // Comparing IDs first avoids setting a mesh that the renderer already has.
    if (Mesh* mesh = GetMesh(); mesh != nullptr && renderer->GetSharedMeshID() != mesh->GetInstanceID())
        renderer->SetSharedMeshID(mesh->GetInstanceID());
    // The font's material fills slot 0 just when that slot exists and resolves to nothing, so a
    // material chosen by the user stays.
    if (renderer->GetMaterialCount() > 0 && PPtr<Object>::Dereference(renderer->GetMaterial(0)) == nullptr)
        if (Font* font = GetFont(); font != nullptr)
            renderer->SetMaterial(font->GetMaterial().GetInstanceID(), 0);
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (mesh == nullptr || font == nullptr)
        return;
    dynamic_array<uint16_t> units(kMemTempAlloc);
    uint32_t count = 0;
    // UTF-16 never needs more units than UTF-8 has bytes: three bytes become one unit and four
    // become two. Empty text goes on with length 0, so the old text does not linger by an early
    // return here.
    if (!m_Text.empty())
    {
        units.resize_uninitialized(m_Text.size());
        count = ConvertUTF8ToUTF16(m_Text.c_str(), uint32_t(m_Text.size()), units.data(), uint32_t(units.size()));
    }
    TextRendering::TextMeshRequest r;
    r.text = units.data();
    r.length = int32_t(count);
    r.font = font;
    r.anchor = m_Anchor;
    r.alignment = m_Alignment;
    r.richText = m_RichText;
    r.pixelCorrect = false;
    r.color[0] = m_Color.r;
    r.color[1] = m_Color.g;
    r.color[2] = m_Color.b;
    r.color[3] = m_Color.a;
    r.size = m_FontSize;
    r.style = m_FontStyle;
    r.wrapWidth = 0;
    r.tabSize = m_TabSize;
    r.lineSpacing = m_LineSpacing;
    r.pixelScale = 1;
    TextRendering::TextMeshGenerator* entry = TextRendering::TextMeshGenerator::Get(r);
    if (entry == nullptr || entry->GetMesh() == nullptr)
        return;

    const float w = entry->GetTextRect().width, h = entry->GetTextRect().height;
    Vector2f o = entry->GetTextOffset(TextRendering::Rectf{0, 0, -w, 2 * h});
    // Centred lines span -w/2 to w/2 and right-aligned ones -w to 0, so adding w/2 or w brings the
    // left edge to where left-aligned text has it. For w 60 that is 30 or 60.
    if (m_Alignment == 1)
        o.x += w * 0.5f;
    else if (m_Alignment == 2)
        o.x += w;
    const float c = font->GetState().m_PixelScale * m_CharacterSize;
    // Translation times scale; the layout's downward y turns upward.
    Matrix4x4f m;
    m.SetScale(Vector3f(c, -c, c));
    // The offset is in layout units and needs the same scale as the vertices, while m_OffsetZ is
    // used unscaled.
    m[12] = o.x * c;
    m[13] = o.y * c;
    m[14] = m_OffsetZ;
    mesh->CopyTransformed(*entry->GetMesh(), m);
    const AABB& source = entry->GetMesh()->GetBounds();
    // The centre goes through the matrix, but extents must not turn negative, hence the absolute
    // scale: with c 0.1, an extent of 30 becomes 3.
    mesh->SetBounds(AABB(m.MultiplyPoint3(source.center), Vector3f(std::fabs(c) * source.extent.x,
                                                                   std::fabs(c) * source.extent.y,
                                                                   std::fabs(c) * source.extent.z)));

    // GetMesh may just have made a new mesh, so the renderer is pointed at it here too. Unlike
    // SetupMeshRenderer, this also happens on an inactive object.
    if (GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
            if (renderer->GetSharedMeshID() != mesh->GetInstanceID())
                renderer->SetSharedMeshID(mesh->GetInstanceID());
}

// Regenerates the instances on the list whether or not their objects are active, since ApplyToMesh
// makes no such test.
void TextMesh::RefreshAll()
{
    // A copy: a regeneration may create objects.
    dynamic_array<TextMesh*> meshes(LiveTextMeshes());
    for (TextMesh* mesh : meshes)
        mesh->ApplyToMesh();
}

void TextMesh::RegisterClass()
{
    // InitializeTextMeshClass is handed over here so that the component message callback gets
    // registered along with the class.
    RegisterObjectClass<TextMesh, Zazav::Component>("TextMesh", "TextRenderingPrivate", 102, false, false,
                                                    &InitializeTextMeshClass);
}
} // namespace TextRenderingPrivate
