/*
 * Keeps the process-wide table that lets data stored under an older field name still find its
 * field, and fills it with the engine's own renames. The table is built by whichever comes first,
 * the start-up record or the first registration, and the clean-up record destroys it.
 * Registrations by exact class name go straight into the table; those for a base class are first
 * expanded through the type registry into one entry per class found.
 */
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// Null means no table exists. The pointer is set to null before any constructor of a global runs,
// so registrations made that early already work.
FieldRenameTable* gRenames = nullptr;

// Going through the getter keeps a table that an earlier registration has already made, with its
// entries.
void CreateRenames(void*)
{
    GetFieldRenameTable();
}

void DestroyRenames(void*)
{
    if (gRenames != nullptr)
        DeleteObjectWithLabel(gRenames, kMemSerialization);
    // Without the reset the getter would hand out the freed table. After it, the next use builds
    // an empty one, and the earlier renames have to be registered again.
    gRenames = nullptr;
}

RegisterInitializeCleanup gRenameRecord(&CreateRenames, &DestroyRenames, 0);

// (class or structure, old name, new name)
const char* const kEngineRenames[][3] = {
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"Camera", "is ortho graphic", "orthographic"},
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations"},
    {"PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations"},
    {"PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath"},
    {"PlayerSettings", "Override IPod Music", "muteOtherAudioSources"},
    {"ParticleSystem", "speed", "simulationSpeed"},
    {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"PlatformEffector2D", "m_OneWay", "m_UseOneWay"},
    {"PlatformEffector2D", "m_SideFriction", "m_UseSideFriction"},
    {"PlatformEffector2D", "m_SideBounce", "m_UseSideBounce"},
    {"PlatformEffector2D", "m_SideAngleVariance", "m_SideArc"},
    {"PolygonCollider2D", "m_Poly", "m_Points"},
    {"TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"CharacterInfo", "width", "advance"},
};
} // namespace

// The reference holds only until DestroyRenames runs, so callers should fetch it anew and not keep
// it across a cleanup.
FieldRenameTable& GetFieldRenameTable()
{
    if (gRenames == nullptr)
        gRenames = NewWithLabel<FieldRenameTable>(kMemSerialization, kMemSerialization);
    return *gRenames;
}

void RegisterFieldRename(const char* className, const char* oldName, const char* newName)
{
    GetFieldRenameTable().Add(className, oldName, newName);
}

// The class list is taken at the time of the call: a class registered afterwards gets no entry.
void RegisterFieldRenameForDerived(const char* className, const char* oldName, const char* newName)
{
    const TypeRecord* base = TypeRegistry::FindTypeByName(className);
    if (base == nullptr)
        return;
    dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
    TypeRegistry::FindAllDerivedClasses(base, derived, true);
    for (const TypeRecord* type : derived)
        RegisterFieldRename(type->className, oldName, newName);
}

void RegisterEngineFieldRenames()
{
    // Rows are ordered class, old name, new name; all three are plain strings, so the compiler
    // won't notice a swap. One field may have several older names:
    // m_DefaultSolverVelocityIterations of PhysicsManager is registered from both
    // m_SolverVelocityIterationCount and m_SolverVelocityIterations.
    for (const auto& r : kEngineRenames)
        RegisterFieldRename(r[0], r[1], r[2]);
    // Needs Joint2D and its derived classes in the type registry already; if the name isn't found,
    // this rename is dropped silently while the rows above still register.
    RegisterFieldRenameForDerived("Joint2D", "m_CollideConnected", "m_EnableCollision");
}
