#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class MonoManager;

// The managed classes and methods the engine calls by name, looked up once
// after the assemblies load and read by index afterwards. An entry is null
// when it was not found (or not looked up yet); every user tolerates null.
enum ScriptingClassIndex
{
    kScriptingMonoBehaviour = 0,
    kScriptingComponent,
    kScriptingScriptableObject,
    kScriptingVector2,
    kScriptingVector3,
    kScriptingVector4,
    kScriptingRect,
    kScriptingQuaternion,
    kScriptingMatrix4x4,
    kScriptingBounds,
    kScriptingResolution,
    kScriptingParticle,
    kScriptingColor,
    kScriptingColor32,
    kScriptingRaycastHit,
    kScriptingAnimationState,
    kScriptingCollider,
    kScriptingCamera,
    kScriptingRenderTexture,
    kScriptingLayerMask,
    kScriptingSerializeField,
    kScriptingEnum,
    kScriptingIEnumerator,
    kScriptingUInt16,
    kScriptingUInt32,
    kScriptingInt16,
    kScriptingInt32,
    kScriptingByte,
    kScriptingString,
    kScriptingSingle,
    kScriptingDouble,
    kScriptingWaitForSeconds,
    kScriptingWaitForFixedUpdate,
    kScriptingWaitForEndOfFrame,
    kScriptingAssetBundleCreateRequest,
    kScriptingWWW,
    kScriptingReserved36,
    kScriptingMesh,
    kScriptingCoroutine,
    kScriptingCollision,
    kScriptingContactPoint,
    kScriptingControllerColliderHit,
    kScriptingEvent,
    kScriptingObject,
    kScriptingHideInInspector,
    kScriptingSerializePrivateVariables,
    kScriptingRPC,
    kScriptingHostData,
    kScriptingBitStream,
    kScriptingNetworkPlayer,
    kScriptingNetworkViewID,
    kScriptingNetworkMessageInfo,
    kScriptingGUIStyle,
    kScriptingAnimationCurve,
    kScriptingKeyframe,
    kScriptingBoneWeight,
    kScriptingInvokeMember,
    kScriptingInvokeStatic,
    kScriptingGetRequiredComponents,
    kScriptingCheckIsEditorScript,
    kScriptingExtractStackTrace,
    kScriptingExtractStringFromExceptionInternal,
    kScriptingPostprocessStacktrace,
    kScriptingCallLogCallback,
    kScriptingCullAllTerrains,
    kScriptingCullAllTerrainsShadowCaster,
    kScriptingDetailPrototype,
    kScriptingTreePrototype,
    kScriptingTreeInstance,
    kScriptingSplatPrototype,
    kScriptingAnimationEvent,
    kScriptingAssetBundleRequest,
    kScriptingAsyncOperation,
    kScriptingCacheIndex,
    kScriptingCachedFile,
    kScriptingIDList,
    kScriptingEventAgain,
    kScriptingImageEffectOpaque,
    kScriptingImageEffectTransformsToLDR,
    kScriptingSetBeginGUIArguments,
    kScriptingBeginGUI,
    kScriptingEndGUI,
    kScriptingBeginTabControlSearch,
    kScriptingEndTabControlSearch,
    kScriptingInternalGetKeyboardControl,
    kScriptingInternalSetKeyboardControl,
    kScriptingBeginWindows,
    kScriptingEndWindows,
    kScriptingClearCachedLayouts,
    kScriptingFloatArray,
    kScriptingGameCenterPlatform,
    kScriptingGcScoreData,
    kScriptingGcAchievementData,
    kScriptingGcAchievementDescriptionData,
    kScriptingGcUserProfileData,
    kScriptingClassTableSize,
};
static_assert(kScriptingClassTableSize == 95, "the table has 95 entries");

// Each entry is a MonoClass* or a MonoMethod*, by its index.
struct ScriptingClassTable
{
    void* entries[kScriptingClassTableSize] = {};

    MonoClass* GetClass(ScriptingClassIndex index) const { return static_cast<MonoClass*>(entries[index]); }
    MonoMethod* GetMethod(ScriptingClassIndex index) const { return static_cast<MonoMethod*>(entries[index]); }
    void Clear();
};

// Fills every entry from the manager's loaded assemblies. Missing required
// engine classes and logged methods give one error line each.
void LoadScriptingClassTable(MonoManager& manager, ScriptingClassTable& table);

// The table of the MonoManager; an all-null table when there is none.
const ScriptingClassTable& GetScriptingClassTable();
