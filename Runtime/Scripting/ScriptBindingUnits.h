#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

#include <string>

class TextAsset;
struct FastPropertyName;

// The registration of each binding unit, called by RegisterScriptBindings.

// The animation unit: OrvexEngine.Animation, OrvexEngine.AnimationEvent and
// OrvexEngine.AnimationState, each at its own class's place in the order.
void RegisterAnimationBindings();
void RegisterAnimationEventBindings();
void RegisterAnimationStateBindings();
// OrvexEngine.AnimationCurve
void RegisterAnimationCurveBindings();
// Native curves made by AnimationCurve's Init and not yet freed by Cleanup.
int GetLiveScriptAnimationCurveCount();
// OrvexEngine.Component
void RegisterComponentBindings();
// OrvexEngine.GameObject
void RegisterGameObjectBindings();
// OrvexEngine.Object
void RegisterObjectBindings();
// OrvexEngine.MonoBehaviour
void RegisterMonoBehaviourBindings();
// OrvexEngine.ScriptableObject
void RegisterScriptableObjectBindings();
void RegisterBehaviourBindings();
// OrvexEngine.BitStream, the stream a script's OnSerializeNetworkView packs
// its state through; the networking area's bindings.
void RegisterBitStreamBindings();
// Network views observing a script call its OnSerializeNetworkView.
void InstallNetworkViewScriptSerializer();
// The audio unit: OrvexEngine.AudioClip and OrvexEngine.AudioSource, each at
// its own place.
void RegisterAudioClipBindings();
void RegisterAudioSourceBindings();
// OrvexEngine.Camera
void RegisterCameraBindings();
void RegisterCoroutineBindings();
void RegisterDebugBindings();
// The Math unit: OrvexEngine.Matrix4x4 and OrvexEngine.Quaternion, each
// registered at its own class's place in the order.
void RegisterMatrix4x4Bindings();
void RegisterQuaternionBindings();
// OrvexEngine.Mesh and OrvexEngine.MeshFilter, each at its own place.
void RegisterMeshBindings();
void RegisterMeshFilterBindings();
// OrvexEngine.Input
void RegisterInputBindings();
// OrvexEngine.TouchScreenKeyboard and OrvexEngine.iPhoneKeyboard, each at its
// own place; the shell installs the keyboard behind them (ScriptKeyboard.h).
void RegisterTouchScreenKeyboardBindings();
void RegisterIPhoneKeyboardBindings();
// OrvexEngine.Random
void RegisterRandomBindings();
// OrvexEngine.Time
void RegisterTimeBindings();
void RegisterApplicationBindings();
void RegisterAssetBundleCreateRequestBindings();
void RegisterAsyncOperationBindings();
void RegisterOrvexLogWriterBindings();
void RegisterPlayerPrefsBindings();
void RegisterResourcesBindings();
void RegisterTextAssetBindings();
// OrvexEngine.Transform
void RegisterTransformBindings();
// OrvexEngine.WWW
void RegisterWWWBindings();
// The Graphics unit: each class registered at its own place in the order.
void RegisterMaterialBindings();
void RegisterRendererBindings();
void RegisterRenderSettingsBindings();
void RegisterRenderTextureBindings();
void RegisterScreenBindings();
void RegisterTexture2DBindings();
// OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard,
// each at its own place; the player loop delivers their queued answers.
void RegisterGameCenterPlatformBindings();
void RegisterGcLeaderboardBindings();
void RegisterTextureBindings();
void RegisterGraphicsBindings();
void RegisterGUITextBindings();
void RegisterGUITextureBindings();
// The GUI unit: OrvexEngine.GUI and OrvexEngine.GUIClip.
void RegisterGUIBindings();
void RegisterGUIClipBindings();
// The GUIUtility unit: OrvexEngine.GUISettings, GUIStyle, GUIUtility and
// IDList.
void RegisterGUISettingsBindings();
void RegisterGUIStyleBindings();
void RegisterGUIUtilityBindings();
void RegisterIDListBindings();
// The physics unit: OrvexEngine.BoxCollider, Collider, Joint, MeshCollider,
// Physics, Rigidbody and SphereCollider, each at its own place.
void RegisterBoxColliderBindings();
void RegisterColliderBindings();
void RegisterJointBindings();
void RegisterMeshColliderBindings();
void RegisterPhysicsBindings();
void RegisterRigidbodyBindings();
void RegisterSphereColliderBindings();
// OrvexEngine.LineRenderer, OrvexEngine.ParticleEmitter and
// OrvexEngine.ParticleSystem, each at its own place.
void RegisterLineRendererBindings();
void RegisterParticleEmitterBindings();
void RegisterParticleSystemBindings();
// A shader property name from a script: null gives -1 (nothing matches).
FastPropertyName FastPropertyNameFromScriptString(MonoString* name);

// The value types the bindings share with the engine assembly, entered into
// the start-up layout check.
void RegisterEngineValueTypeLayouts();

// Object.DontDestroyOnLoad and Application.DontDestroyOnLoad: a null or dead
// object is ignored.
void DontDestroyOnLoadFromScript(MonoObject* target);

// The text asset's text as a managed string: up to its first zero byte; text
// that is not valid UTF-8 gives "".
MonoString* TextAssetTextForScript(const TextAsset& asset);

// Application.OpenURL hands the URL to the shell's opener; without one the
// URL is dropped.
typedef void (*ApplicationOpenURLFunction)(const std::string& url);
void SetApplicationOpenURLFunction(ApplicationOpenURLFunction function);
