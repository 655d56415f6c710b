// Bindings of OrvexEngine.AssetBundleCreateRequest.
#include "Runtime/Misc/AssetBundleCreateOperation.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

namespace
{
// The bundle the operation made (loaded from its file when needed); null
// without an operation or a bundle.
MonoObject* GetAssetBundle(MonoObject* self)
{
    auto* operation =
        dynamic_cast<AssetBundleCreateOperation*>(static_cast<AsyncOperation*>(GetPointerWrapperAddress(self)));
    if (operation == nullptr)
        return nullptr;
    const InstanceID bundle = operation->GetAssetBundleInstanceID();
    return bundle != 0 ? ScriptingObjectOfInstanceID(bundle, false) : nullptr;
}
} // namespace

void RegisterAssetBundleCreateRequestBindings()
{
    AddInternalCall("OrvexEngine.AssetBundleCreateRequest::get_assetBundle", &GetAssetBundle);
}
