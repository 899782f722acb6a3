#pragma once

// Every bindings file of this folder, one line per file, in no particular
// order (the registration sequence orders the classes):
//
//   TABLE(GetTransformBindings) // TransformBindings.cpp
//
// A group whose engine objects belong to a subsystem not yet built waits as a
// whole file. A test checks that every file of this folder is listed here.

#define ZZ_BINDING_TABLES(TABLE)                                                                                       \
    TABLE(GetAnimationCurveBindings) /* AnimationCurveBindings.cpp */                                                  \
    TABLE(GetAudioBindings)          /* AudioBindings.cpp */                                                           \
    TABLE(GetBehaviourBindings)      /* BehaviourBindings.cpp */                                                       \
    TABLE(GetDebugBindings)          /* DebugBindings.cpp */                                                           \
    TABLE(GetGameObjectBindings)     /* GameObjectBindings.cpp */                                                      \
    TABLE(GetGradientBindings)       /* GradientBindings.cpp */                                                        \
    TABLE(GetInputBindings)          /* InputBindings.cpp */                                                           \
    TABLE(GetJsonUtilityBindings)    /* JsonUtilityBindings.cpp */                                                     \
    TABLE(GetMathBindings)           /* MathBindings.cpp */                                                            \
    TABLE(GetObjectBindings)         /* ObjectBindings.cpp */                                                          \
    TABLE(GetTimeBindings)           /* TimeBindings.cpp */                                                            \
    TABLE(GetTransformBindings)      /* TransformBindings.cpp */                                                       \
    TABLE(GetRectTransformBindings)  /* RectTransformBindings.cpp */                                                   \
    TABLE(GetMonoBehaviourBindings)  /* MonoBehaviourBindings.cpp */                                                   \
    TABLE(GetApplicationBindings)    /* ApplicationBindings.cpp */                                                     \
    TABLE(GetPlayerPrefsBindings)    /* PlayerPrefsBindings.cpp */                                                     \
    TABLE(GetTextAssetBindings)      /* TextAssetBindings.cpp */                                                       \
    TABLE(GetSceneBindings)          /* SceneBindings.cpp */                                                           \
    TABLE(GetResourcesBindings)      /* ResourcesBindings.cpp */                                                       \
    TABLE(GetSystemInfoGraphicsBindings) /* SystemInfoGraphicsBindings.cpp */                                          \
    TABLE(GetShaderBindings)         /* ShaderBindings.cpp */                                                          \
    TABLE(GetTextureBindings)        /* TextureBindings.cpp */                                                         \
    TABLE(GetGraphicsBindings)       /* GraphicsBindings.cpp */                                                        \
    TABLE(GetMeshBindings)           /* MeshBindings.cpp */                                                            \
    TABLE(GetRendererBindings)       /* RendererBindings.cpp */                                                        \
    TABLE(GetCameraBindings)         /* CameraBindings.cpp */                                                          \
    TABLE(GetPhysicsBindings)        /* PhysicsBindings.cpp */                                                         \
    TABLE(GetPhysics2DBindings)      /* Physics2DBindings.cpp */                                                       \
    TABLE(GetAnimationBindings)      /* AnimationBindings.cpp */                                                       \
    TABLE(GetAnimatorBindings)       /* AnimatorBindings.cpp */                                                        \
    TABLE(GetPlayablesBindings)      /* PlayablesBindings.cpp */                                                       \
    TABLE(GetSpriteBindings)         /* SpriteBindings.cpp */                                                          \
    TABLE(GetGUILayerBindings)       /* GUILayerBindings.cpp */                                                        \
    TABLE(GetAssetBundleBindings)    /* AssetBundleBindings.cpp */                                                     \
    TABLE(GetVRSettingsBindings)     /* VRSettingsBindings.cpp */                                                      \
    TABLE(GetWWWBindings)            /* WWWBindings.cpp */                                                             \
    TABLE(GetiOSDeviceBindings)      /* iOSDeviceBindings.cpp */                                                       \
    TABLE(GetGameCenterBindings)     /* GameCenterBindings.cpp */                                                      \
    TABLE(GetAndroidJNIBindings)     /* AndroidJNIBindings.cpp */                                                      \
    TABLE(GetParticleSystemBindings) /* ParticleSystemBindings.cpp */                                                  \
    TABLE(GetFontBindings)           /* FontBindings.cpp */                                                            \
    TABLE(GetTextGeneratorBindings)  /* TextGeneratorBindings.cpp */                                                   \
    TABLE(GetGUIBindings)            /* GUIBindings.cpp */                                                             \
    TABLE(GetGUIStyleBindings)       /* GUIStyleBindings.cpp */                                                        \
    TABLE(GetCanvasBindings)         /* CanvasBindings.cpp */ \
    TABLE(GetNetworkingBindings)     /* NetworkingBindings.cpp */
