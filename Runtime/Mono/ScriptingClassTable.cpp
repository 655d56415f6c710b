/*
 * Resolves managed classes and methods by name into one array of pointers, so that other code can
 * read a slot by index and not search again. Rows pair a slot with a kind of lookup, and Lookup
 * turns that kind into a call on the manager or on the core library. LoadScriptingClassTable runs
 * the main rows first, then fills the slots that need a call of their own or an earlier slot, then
 * the Game Center rows. GetScriptingClassTable hands out the manager's table, or an empty one when
 * there is no manager, so readers get a valid reference but must still check a slot for null.
 */
#include "Runtime/Mono/ScriptingClassTable.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

namespace
{
// The kind decides both which search runs and how a row's scope is read: as a namespace, as a
// class name, or not at all.
enum LookupKind
{
    kEngineClass,
    // Differs from kEngineClass only in the flag passed to FindClass. Use it for a class that may
    // be absent, and expect its slot to be null then.
    kEngineClassOptional,
    kSystemClass,
    kEngineMethodLogged,
    // Uses FindMethodIfExists where the logged kind uses FindMethod. Code that calls such a method
    // has to test the slot first, as ClearCachedGUILayouts does.
    kEngineMethodSilent,
    kAnyImageClass,
};

// Rows are written as plain brace lists, so the order of these fields matters: swapping scope and
// name would still compile, as both are strings, but would search for the wrong thing.
struct TableEntry
{
    // The slot to fill. It is stored in the row, so a row's place in the list does not decide its
    // slot, and one class may fill two slots, as Event does.
    ScriptingClassIndex index;
    LookupKind kind;
    // The namespace of system and any-image classes, the class of methods.
    const char* scope;
    // The bare name of the class or method. Methods are found by class and name alone; a row has
    // no room for a parameter list to tell overloads apart.
    const char* name;
};

const char kGameCenterNamespace[] = "OrvexEngine.SocialPlatforms.GameCenter";

// In lookup order: engine classes, system classes, methods; entries 21, 63 and
// 89 and the Game Center classes follow in LoadScriptingClassTable.
const TableEntry kEntries[] = {
    {kScriptingMonoBehaviour, kEngineClass, nullptr, "MonoBehaviour"},
    {kScriptingComponent, kEngineClass, nullptr, "Component"},
    {kScriptingScriptableObject, kEngineClass, nullptr, "ScriptableObject"},
    {kScriptingVector2, kEngineClass, nullptr, "Vector2"},
    {kScriptingVector3, kEngineClass, nullptr, "Vector3"},
    {kScriptingVector4, kEngineClass, nullptr, "Vector4"},
    {kScriptingRect, kEngineClass, nullptr, "Rect"},
    {kScriptingQuaternion, kEngineClass, nullptr, "Quaternion"},
    {kScriptingMatrix4x4, kEngineClass, nullptr, "Matrix4x4"},
    {kScriptingBounds, kEngineClass, nullptr, "Bounds"},
    {kScriptingResolution, kEngineClass, nullptr, "Resolution"},
    {kScriptingParticle, kEngineClass, nullptr, "Particle"},
    {kScriptingColor, kEngineClass, nullptr, "Color"},
    {kScriptingColor32, kEngineClass, nullptr, "Color32"},
    {kScriptingRaycastHit, kEngineClassOptional, nullptr, "RaycastHit"},
    {kScriptingAnimationState, kEngineClassOptional, nullptr, "AnimationState"},
    {kScriptingCollider, kEngineClassOptional, nullptr, "Collider"},
    {kScriptingCamera, kEngineClass, nullptr, "Camera"},
    {kScriptingRenderTexture, kEngineClass, nullptr, "RenderTexture"},
    {kScriptingLayerMask, kEngineClass, nullptr, "LayerMask"},
    {kScriptingSerializeField, kEngineClass, nullptr, "SerializeField"},
    {kScriptingWaitForSeconds, kEngineClass, nullptr, "WaitForSeconds"},
    {kScriptingWaitForFixedUpdate, kEngineClass, nullptr, "WaitForFixedUpdate"},
    {kScriptingWaitForEndOfFrame, kEngineClass, nullptr, "WaitForEndOfFrame"},
    {kScriptingAssetBundleCreateRequest, kEngineClass, nullptr, "AssetBundleCreateRequest"},
    {kScriptingWWW, kEngineClassOptional, nullptr, "WWW"},
    {kScriptingMesh, kEngineClassOptional, nullptr, "Mesh"},
    {kScriptingCoroutine, kEngineClass, nullptr, "Coroutine"},
    {kScriptingCollision, kEngineClassOptional, nullptr, "Collision"},
    {kScriptingContactPoint, kEngineClassOptional, nullptr, "ContactPoint"},
    {kScriptingControllerColliderHit, kEngineClassOptional, nullptr, "ControllerColliderHit"},
    {kScriptingEvent, kEngineClass, nullptr, "Event"},
    {kScriptingObject, kEngineClass, nullptr, "Object"},
    {kScriptingHideInInspector, kEngineClass, nullptr, "HideInInspector"},
    {kScriptingSerializePrivateVariables, kEngineClass, nullptr, "SerializePrivateVariables"},
    {kScriptingRPC, kEngineClassOptional, nullptr, "RPC"},
    {kScriptingHostData, kEngineClassOptional, nullptr, "HostData"},
    {kScriptingBitStream, kEngineClassOptional, nullptr, "BitStream"},
    {kScriptingNetworkPlayer, kEngineClassOptional, nullptr, "NetworkPlayer"},
    {kScriptingNetworkViewID, kEngineClassOptional, nullptr, "NetworkViewID"},
    {kScriptingNetworkMessageInfo, kEngineClassOptional, nullptr, "NetworkMessageInfo"},
    {kScriptingGUIStyle, kEngineClass, nullptr, "GUIStyle"},
    {kScriptingAnimationCurve, kEngineClass, nullptr, "AnimationCurve"},
    {kScriptingKeyframe, kEngineClass, nullptr, "Keyframe"},
    {kScriptingBoneWeight, kEngineClass, nullptr, "BoneWeight"},
    {kScriptingDetailPrototype, kEngineClassOptional, nullptr, "DetailPrototype"},
    {kScriptingTreePrototype, kEngineClassOptional, nullptr, "TreePrototype"},
    {kScriptingTreeInstance, kEngineClassOptional, nullptr, "TreeInstance"},
    {kScriptingSplatPrototype, kEngineClassOptional, nullptr, "SplatPrototype"},
    {kScriptingAnimationEvent, kEngineClass, nullptr, "AnimationEvent"},
    {kScriptingAssetBundleRequest, kEngineClass, nullptr, "AssetBundleRequest"},
    {kScriptingAsyncOperation, kEngineClass, nullptr, "AsyncOperation"},
    {kScriptingCacheIndex, kEngineClass, nullptr, "CacheIndex"},
    {kScriptingCachedFile, kEngineClassOptional, nullptr, "CachedFile"},
    {kScriptingIDList, kEngineClass, nullptr, "IDList"},
    {kScriptingEventAgain, kEngineClass, nullptr, "Event"},
    {kScriptingImageEffectOpaque, kEngineClass, nullptr, "ImageEffectOpaque"},
    {kScriptingImageEffectTransformsToLDR, kEngineClass, nullptr, "ImageEffectTransformsToLDR"},

    {kScriptingIEnumerator, kSystemClass, "System.Collections", "IEnumerator"},
    {kScriptingUInt16, kSystemClass, "System", "UInt16"},
    {kScriptingUInt32, kSystemClass, "System", "UInt32"},
    {kScriptingInt16, kSystemClass, "System", "Int16"},
    {kScriptingInt32, kSystemClass, "System", "Int32"},
    {kScriptingByte, kSystemClass, "System", "Byte"},
    {kScriptingString, kSystemClass, "System", "String"},
    {kScriptingSingle, kSystemClass, "System", "Single"},
    {kScriptingDouble, kSystemClass, "System", "Double"},

    {kScriptingInvokeMember, kEngineMethodLogged, "SetupCoroutine", "InvokeMember"},
    {kScriptingInvokeStatic, kEngineMethodLogged, "SetupCoroutine", "InvokeStatic"},
    {kScriptingGetRequiredComponents, kEngineMethodLogged, "AttributeHelperEngine", "GetRequiredComponents"},
    {kScriptingCheckIsEditorScript, kEngineMethodLogged, "AttributeHelperEngine", "CheckIsEditorScript"},
    {kScriptingExtractStackTrace, kEngineMethodLogged, "StackTraceUtility", "ExtractStackTrace"},
    {kScriptingExtractStringFromExceptionInternal, kEngineMethodLogged, "StackTraceUtility",
     "ExtractStringFromExceptionInternal"},
    {kScriptingPostprocessStacktrace, kEngineMethodLogged, "StackTraceUtility", "PostprocessStacktrace"},
    {kScriptingCullAllTerrains, kEngineMethodSilent, "Terrain", "CullAllTerrains"},
    {kScriptingCullAllTerrainsShadowCaster, kEngineMethodSilent, "Terrain", "CullAllTerrainsShadowCaster"},
    {kScriptingSetBeginGUIArguments, kEngineMethodSilent, "GUIUtility", "SetBeginGUIArguments"},
    {kScriptingBeginGUI, kEngineMethodSilent, "GUIUtility", "BeginGUI"},
    {kScriptingEndGUI, kEngineMethodSilent, "GUIUtility", "EndGUI"},
    {kScriptingBeginTabControlSearch, kEngineMethodSilent, "GUIUtility", "BeginTabControlSearch"},
    {kScriptingEndTabControlSearch, kEngineMethodSilent, "GUIUtility", "EndTabControlSearch"},
    {kScriptingInternalGetKeyboardControl, kEngineMethodLogged, "GUIUtility", "Internal_GetKeyboardControl"},
    {kScriptingInternalSetKeyboardControl, kEngineMethodLogged, "GUIUtility", "Internal_SetKeyboardControl"},
    {kScriptingBeginWindows, kEngineMethodSilent, "GUI", "BeginWindows"},
    {kScriptingEndWindows, kEngineMethodSilent, "GUI", "EndWindows"},
    {kScriptingClearCachedLayouts, kEngineMethodSilent, "GUILayoutUtility", "ClearCachedLayouts"},
};

// These rows give a full namespace because they are searched for across images, unlike the engine
// classes, which are found by name alone.
const TableEntry kGameCenterEntries[] = {
    {kScriptingGameCenterPlatform, kAnyImageClass, kGameCenterNamespace, "GameCenterPlatform"},
    {kScriptingGcScoreData, kAnyImageClass, kGameCenterNamespace, "GcScoreData"},
    {kScriptingGcAchievementData, kAnyImageClass, kGameCenterNamespace, "GcAchievementData"},
    {kScriptingGcAchievementDescriptionData, kAnyImageClass, kGameCenterNamespace, "GcAchievementDescriptionData"},
    {kScriptingGcUserProfileData, kAnyImageClass, kGameCenterNamespace, "GcUserProfileData"},
};

// Returns an untyped pointer because the slots hold both classes and methods. Nothing in a slot
// tells which it is, so a reader must ask for the type that fits the index. Null means that the
// search found nothing.
void* Lookup(MonoManager& manager, const TableEntry& entry)
{
    switch (entry.kind)
    {
    case kEngineClass:
        // The scope is not used here and is null in the engine class rows.
        return manager.FindClass(entry.name, false);
    case kEngineClassOptional:
        return manager.FindClass(entry.name, true);
    case kSystemClass:
        // Goes to the core library and not to the manager: the row for Int32 asks for "System" and
        // "Int32".
        return FindCoreLibraryClass(entry.scope, entry.name);
    case kEngineMethodLogged:
        // Here the scope is a class name: the InvokeMember row looks for that method in
        // SetupCoroutine.
        return manager.FindMethod(entry.scope, entry.name);
    case kEngineMethodSilent:
        return manager.FindMethodIfExists(entry.scope, entry.name);
    case kAnyImageClass:
        return manager.FindClassInAnyImage(entry.scope, entry.name);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is added without a case.
    return nullptr;
}

// Stands in while there is no manager. It is const, so it cannot be filled by mistake, and its
// static storage starts out zeroed.
const ScriptingClassTable kEmptyTable;
} // namespace

// Only forgets the pointers; the classes and methods belong to the Mono runtime and are not freed
// here.
void ScriptingClassTable::Clear()
{
    // The loop variable has to be a reference, or only copies of the pointers would be set to
    // null.
    for (void*& entry : entries)
        entry = nullptr;
}

// A failed search writes null over what the slot held, so loading again leaves no old pointer in a
// listed slot. A slot that is not listed is not touched, so a table that is reused should be
// cleared first.
void LoadScriptingClassTable(MonoManager& manager, ScriptingClassTable& table)
{
    for (const TableEntry& entry : kEntries)
        table.entries[entry.index] = Lookup(manager, entry);
    // Mono hands out the enum base class directly, so no search by name is needed.
    table.entries[kScriptingEnum] = mono_get_enum_class();
    table.entries[kScriptingCallLogCallback] = manager.FindMethod("Application", "CallLogCallback");
    // Must come after the first loop, which fills the Single slot. Read any earlier, the slot of a
    // fresh table would be null and the float array class would be lost with it.
    MonoClass* single = table.GetClass(kScriptingSingle);
    // The 1 is the rank, so this is the class of float[]. It is built from the element class, and
    // without that class the slot is null.
    table.entries[kScriptingFloatArray] = single != nullptr ? mono_array_class_get(single, 1) : nullptr;
    for (const TableEntry& entry : kGameCenterEntries)
        table.entries[entry.index] = Lookup(manager, entry);
    // Entry 36 is reserved and stays null.
}

// The table is looked up through the manager on each call, so a caller that asks again sees a
// change of manager, while a kept reference would still point to the old one's table. Without a
// manager, GetMethod(kScriptingGetRequiredComponents) gives null and GetRequiredComponents answers
// false.
const ScriptingClassTable& GetScriptingClassTable()
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetCommonClasses() : kEmptyTable;
}
