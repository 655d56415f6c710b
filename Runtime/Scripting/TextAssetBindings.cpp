// Bindings of OrvexEngine.TextAsset.
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

namespace
{
// Script and shader assets are text assets too. A dead or null asset raises.
MonoString* GetText(MonoObject* self)
{
    TextAsset* asset = ScriptingObjectToObject<TextAsset>(self);
    if (asset == nullptr)
    {
        RaiseNullException();
        return nullptr;
    }
    return TextAssetTextForScript(*asset);
}
} // namespace

MonoString* TextAssetTextForScript(const TextAsset& asset)
{
    // As a C string: the text ends at its first zero byte.
    return CreateScriptingString(asset.GetScript().c_str());
}

void RegisterTextAssetBindings()
{
    AddInternalCall("OrvexEngine.TextAsset::get_text", &GetText);
}
