#include "Runtime/Scripting/ScriptBindingRegistration.h"

#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptCollisionConversion.h"

#include <mono/metadata/loader.h>

namespace
{
// Set while CollectScriptBindingNames runs.
std::vector<std::string>* gCollectedNames = nullptr;
} // namespace

void AddInternalCall(const char* name, const void* function)
{
    if (gCollectedNames != nullptr)
    {
        gCollectedNames->emplace_back(name);
        // The runtime's table of internal calls exists only while it runs:
        // before, it would refuse each entry and lose its copies.
        if (!IsScriptingRuntimeStarted())
            return;
    }
    // The runtime copies the name and takes its loader lock itself.
    mono_add_internal_call(name, function);
}

void RegisterScriptBindings()
{
    // Case-insensitive order of the managed class names.
    RegisterAnimationBindings();
    RegisterAnimationCurveBindings();
    RegisterAnimationEventBindings();
    RegisterAnimationStateBindings();
    RegisterApplicationBindings();
    RegisterAssetBundleCreateRequestBindings();
    RegisterAsyncOperationBindings();
    RegisterAudioClipBindings();
    RegisterAudioSourceBindings();
    RegisterBehaviourBindings();
    RegisterBitStreamBindings();
    RegisterBoxColliderBindings();
    RegisterCameraBindings();
    RegisterColliderBindings();
    RegisterComponentBindings();
    RegisterCoroutineBindings();
    RegisterDebugBindings();
    RegisterGameObjectBindings();
    RegisterGraphicsBindings();
    RegisterGUIBindings();
    RegisterGUIClipBindings();
    RegisterGUISettingsBindings();
    RegisterGUIStyleBindings();
    RegisterGUITextBindings();
    RegisterGUITextureBindings();
    RegisterGUIUtilityBindings();
    RegisterIDListBindings();
    RegisterInputBindings();
    RegisterIPhoneKeyboardBindings();
    RegisterJointBindings();
    RegisterLineRendererBindings();
    RegisterMaterialBindings();
    RegisterMatrix4x4Bindings();
    RegisterMeshBindings();
    RegisterMeshColliderBindings();
    RegisterMeshFilterBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterOrvexLogWriterBindings();
    RegisterParticleEmitterBindings();
    RegisterParticleSystemBindings();
    RegisterPhysicsBindings();
    RegisterPlayerPrefsBindings();
    RegisterQuaternionBindings();
    RegisterRandomBindings();
    RegisterRendererBindings();
    RegisterRenderSettingsBindings();
    RegisterRenderTextureBindings();
    RegisterResourcesBindings();
    RegisterRigidbodyBindings();
    RegisterScreenBindings();
    RegisterScriptableObjectBindings();
    RegisterGameCenterPlatformBindings();
    RegisterGcLeaderboardBindings();
    RegisterSphereColliderBindings();
    RegisterTextAssetBindings();
    RegisterTextureBindings();
    RegisterTexture2DBindings();
    RegisterTimeBindings();
    RegisterTouchScreenKeyboardBindings();
    RegisterTransformBindings();
    RegisterWWWBindings();
}

void RegisterAllInternalCalls()
{
    RegisterScriptBindings();
    RegisterEngineValueTypeLayouts();
}

void InstallScriptBindings()
{
    SetRegisterScriptBindingsFunction(&RegisterAllInternalCalls);
    // The game service's queued answers reach the Game Center bindings'
    // managed class from the player loop, one per frame.
    InstallGameCenterPlayerLoopSeam();
    // Collision messages reach scripts as the managed Collision.
    InstallScriptCollisionConversion();
    // Scripts observed by network views pack their own state.
    InstallNetworkViewScriptSerializer();
}

std::vector<std::string> CollectScriptBindingNames()
{
    std::vector<std::string> names;
    gCollectedNames = &names;
    RegisterScriptBindings();
    gCollectedNames = nullptr;
    return names;
}
