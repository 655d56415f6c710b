// Bindings of the rendering classes scripts drive: renderers and their
// materials, material properties, the ambient light, texture and render
// texture sizes, the screen's size and current resolution, textures made by
// scripts, GUI texture drawing and the GUI text and texture elements.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/GUIBindingRecords.h"
#include "Runtime/Scripting/GameObjectBindingSupport.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace
{
using Orvex::Material;

// Names at least this long, or with a code unit of 128 or more, go through
// the runtime's UTF-8 conversion; shorter ASCII names are narrowed in place.
constexpr int kShortPropertyNameLength = 256;

// The renderer bindings all test this result for null before using it, then fall back to false, a
// null reference or no action. A new binding has to do the same, because a failed conversion gives
// no object to call.
Renderer* AsRenderer(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Renderer>(self);
}

// Serves the material being called and, in MaterialLerp, the two material arguments as well, so a
// bad argument raises just as a bad self does.
Material* AsMaterial(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Material>(self);
}

// The material behind a reference: live, else loaded; null when none.
MonoObject* MaterialWrapperOf(PPtr<Material> material)
{
    // The cast invokes the PPtr's conversion to a raw pointer, and that is the step that resolves
    // the reference.
    return ScriptingObjectOf(static_cast<Material*>(material));
}

// A new managed array of the material class; its elements are references,
// stored through the runtime's reference store so a moving collector's
// write barrier sees them.
MonoArray* NewMaterialArray(size_t count)
{
    // A count of 0 gives an empty array, not null. The runtime zero-fills a new array, so elements
    // not yet stored read as null if a collection runs while a caller is still filling it.
    return mono_array_new(mono_domain_get(), ScriptingClassOfClassID(kClassIDMaterial), count);
}

// Renderer

MonoBoolean RendererGetEnabled(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    // The null test must come first, since && then skips the call on a missing renderer. The bool
    // result becomes 1 or 0 in the managed byte.
    return renderer != nullptr && renderer->GetEnabled();
}

void RendererSetEnabled(MonoObject* self, MonoBoolean enabled)
{
    // Any nonzero byte from the managed side counts as true.
    if (Renderer* renderer = AsRenderer(self))
        renderer->SetEnabled(enabled != 0);
}

MonoBoolean RendererGetIsVisible(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    return renderer != nullptr && renderer->IsVisibleInScene();
}

MonoObject* RendererGetMaterial(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    // Takes slot 0 through GetAndAssignInstantiatedMaterial, whereas sharedMaterial takes it
    // through GetMaterial, so the two properties are not interchangeable.
    return renderer != nullptr ? ScriptingObjectOf(renderer->GetAndAssignInstantiatedMaterial(0, false)) : nullptr;
}

// The argument is not converted: its InstanceID is stored as it is (0 for
// null), so a destroyed material stays in the slot as a missing one.
void RendererSetMaterial(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = AsRenderer(self);
    if (renderer == nullptr)
        return;
    // Makes sure slot 0 exists before it is written. A renderer with no materials grows to one
    // slot, while one with three keeps its three and only the first changes.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    PPtr<Material> slot;
    slot.SetInstanceID(material != nullptr ? ScriptingObjectGetInstanceID(material) : 0);
    renderer->SetMaterial(slot, 0);
}

MonoObject* RendererGetSharedMaterial(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    // A renderer without materials answers null and raises nothing. The count test also keeps
    // GetMaterial(0) from being asked for a slot that does not exist.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    return MaterialWrapperOf(renderer->GetMaterial(0));
}

MonoArray* RendererGetMaterials(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    if (renderer == nullptr)
        return nullptr;
    // The count is read once and sizes both the array and the loop. The reference store checks no
    // bounds, so the two must stay equal: a count of 2 fills elements 0 and 1.
    const int count = renderer->GetMaterialCount();
    MonoArray* array = NewMaterialArray(size_t(count));
    for (int slot = 0; slot < count; ++slot)
        mono_array_setref(array, slot, ScriptingObjectOf(renderer->GetAndAssignInstantiatedMaterial(slot, false)));
    return array;
}

MonoArray* RendererGetSharedMaterials(MonoObject* self)
{
    Renderer* renderer = AsRenderer(self);
    if (renderer == nullptr)
        return nullptr;
    // Element n is always slot n. A slot without a material leaves a null element and is not
    // skipped, so the length still equals the material count.
    const int count = renderer->GetMaterialCount();
    MonoArray* array = NewMaterialArray(size_t(count));
    for (int slot = 0; slot < count; ++slot)
        mono_array_setref(array, slot, MaterialWrapperOf(renderer->GetMaterial(slot)));
    return array;
}

// Material

void MaterialSetRenderQueue(MonoObject* self, int queue)
{
    if (Material* material = AsMaterial(self))
        material->SetCustomRenderQueue(queue);
}

void MaterialSetFloat(MonoObject* self, MonoString* name, float value)
{
    // The name is converted only once the material has resolved, so a dead material raises before
    // the name is looked at. A null name still reaches SetFloat, as a default-constructed property
    // name.
    if (Material* material = AsMaterial(self))
        material->SetFloat(FastPropertyNameFromScriptString(name), value);
}

void MaterialSetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    // The colour arrives by address and is read only after the material has resolved.
    if (Material* material = AsMaterial(self))
        material->SetColor(FastPropertyNameFromScriptString(name), *color);
}

void MaterialSetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    if (Material* material = AsMaterial(self))
        material->SetTextureScale(FastPropertyNameFromScriptString(name), scale->x, scale->y);
}

void MaterialSetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    if (Material* material = AsMaterial(self))
        material->SetTextureOffset(FastPropertyNameFromScriptString(name), offset->x, offset->y);
}

void MaterialGetTextureOffset(MonoObject* self, MonoString* name, Vector2f* offset)
{
    // The offset is an output parameter. If the material does not resolve, nothing is written and
    // the caller's variable keeps the value it had.
    if (Material* material = AsMaterial(self))
        *offset = material->GetTextureOffset(FastPropertyNameFromScriptString(name));
}

// Start, end, then this: the first null one raises.
void MaterialLerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    // Returning at the first failure means at most one exception is raised per call, and the blend
    // starts only when all three materials are present.
    Material* startMaterial = AsMaterial(start);
    if (startMaterial == nullptr)
        return;
    Material* endMaterial = AsMaterial(end);
    if (endMaterial == nullptr)
        return;
    Material* material = AsMaterial(self);
    if (material == nullptr)
        return;
    // The blend factor is held to 0..1, so 1.5 gives the end material's values and -0.2 the
    // start's, with no extrapolation.
    material->Lerp(*startMaterial, *endMaterial, std::clamp(t, 0.0F, 1.0F));
}

// RenderSettings

void RenderSettingsGetAmbientLight(ColorRGBAf* color)
{
    *color = GetRenderSettings().GetAmbientLight();
}

void RenderSettingsSetAmbientLight(const ColorRGBAf* color)
{
    // There is no wrapper to resolve here: the settings come from a global accessor, so the colour
    // goes straight through.
    GetRenderSettings().SetAmbientLight(*color);
}

// RenderTexture

int RenderTextureGetWidth(MonoObject* texture)
{
    RenderTexture* renderTexture = ScriptingObjectToObjectOrRaise<RenderTexture>(texture);
    // The 0 only fills the return value after a failed conversion.
    return renderTexture != nullptr ? renderTexture->GetWidth() : 0;
}

int RenderTextureGetHeight(MonoObject* texture)
{
    RenderTexture* renderTexture = ScriptingObjectToObjectOrRaise<RenderTexture>(texture);
    return renderTexture != nullptr ? renderTexture->GetHeight() : 0;
}

// Screen: the 12-byte Resolution leaves by value.

ScreenResolution ScreenGetCurrentResolution()
{
    return GetScreenManager().GetCurrentResolution();
}

int ScreenGetWidth()
{
    // Asks the manager for its own width and does not take it from GetCurrentResolution, so the
    // two are separate queries.
    return GetScreenManager().GetWidth();
}

int ScreenGetHeight()
{
    return GetScreenManager().GetHeight();
}

// Texture

int TextureGetWidth(MonoObject* texture)
{
    Texture* object = ScriptingObjectToObjectOrRaise<Texture>(texture);
    // Reads GetDataWidth, whereas the render texture binding reads GetWidth. Keep the two apart
    // when changing either.
    return object != nullptr ? object->GetDataWidth() : 0;
}

int TextureGetHeight(MonoObject* texture)
{
    Texture* object = ScriptingObjectToObjectOrRaise<Texture>(texture);
    return object != nullptr ? object->GetDataHeight() : 0;
}

// Graphics: never raises; a missing texture is only logged, a missing
// material draws with the GUI-texture material.

void GraphicsDrawTexture(const TextureDrawArgs* args)
{
    // Both references use the conversion that does not raise, so a missing texture or material
    // reaches DrawGUITexture as null and is dealt with there. The borders are passed in the order
    // left, right, top, bottom.
    DrawGUITexture(args->screenRect, ScriptingObjectToObject<Texture>(args->texture), args->sourceRect,
                   args->leftBorder, args->rightBorder, args->topBorder, args->bottomBorder, args->color,
                   ScriptingObjectToObject<Material>(args->material));
}

// GUIText and GUITexture

void GUITextSetText(MonoObject* self, MonoString* text)
{
    GUIText* element = ScriptingObjectToObjectOrRaise<GUIText>(self);
    // The text is converted to UTF-8 only when there is an element to receive it.
    if (element != nullptr)
        element->SetText(MonoStringToUTF8(text));
}

void GUITextureSetTexture(MonoObject* self, MonoObject* texture)
{
    GUITexture* element = ScriptingObjectToObjectOrRaise<GUITexture>(self);
    // Only the element itself can raise. The texture uses the non-raising conversion, so the
    // element receives a native pointer, unlike RendererSetMaterial, which passes on an
    // InstanceID.
    if (element != nullptr)
        element->SetTexture(ScriptingObjectToObject<Texture>(texture));
}

void GUITextureGetPixelInset(MonoObject* self, Rectf* inset)
{
    GUITexture* element = ScriptingObjectToObjectOrRaise<GUITexture>(self);
    // As with the texture offset, a failed conversion leaves the caller's rectangle untouched.
    if (element != nullptr)
        *inset = element->GetPixelInset();
}

// Texture2D

// The texture-creation pattern: made, initialised, and only then bound; a
// refused size or format leaves no object behind.
void Texture2DInternalCreate(MonoObject* self, int width, int height, int format, MonoBoolean mipmaps,
                             MonoBoolean linear)
{
    // Produce is asked for the Texture2D class ID, which is what makes the downcast valid.
    auto* texture = static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemTexture, kCreateObjectDefault));
    // This exit raises nothing and leaves the wrapper unbound.
    if (texture == nullptr)
        return;
    texture->Reset();
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmaps != 0 ? 1 : 0, 1))
    {
        // The texture is not yet bound, so this pointer is the only handle on it here. It is
        // destroyed before raising, and the return keeps the code below from using it.
        DestroySingleObject(texture);
        RaiseFormattedEngineException("Failed to create texture because of invalid parameters.");
        return;
    }
    // The flag is inverted: a linear texture stores 0, any other stores 1.
    texture->SetStoredColorSpace(linear != 0 ? 0 : 1);
    BindScriptingWrapper(self, texture);
    // Comes last, when the size, format, colour space and wrapper are all in place.
    texture->AfterLoad(kAfterLoadInstantiateOrCode);
}

} // namespace

// Both routes yield the same bytes, because ASCII text is its own UTF-8 form; the short route just
// avoids building a string. "_MainTex" is narrowed, while a name containing "é" (code unit 233) is
// converted.
FastPropertyName FastPropertyNameFromScriptString(MonoString* name)
{
    FastPropertyName property;
    // A null name returns the property without calling Init, unlike an empty string, which passes
    // the test below and is initialised with "".
    if (name == nullptr)
        return property;
    const int length = mono_string_length(name);
    const mono_unichar2* units = mono_string_chars(name);
    // The length is tested first, so long names are not scanned. At most 255 units pass, which
    // with the terminator exactly fill the 256-byte buffer; a name of 256 units is converted
    // instead.
    if (length < kShortPropertyNameLength &&
        std::all_of(units, units + length, [](mono_unichar2 unit) { return unit < 128; }))
    {
        char narrow[kShortPropertyNameLength];
        std::transform(units, units + length, narrow, [](mono_unichar2 unit) { return char(unit); });
        narrow[length] = '\0';
        property.Init(narrow);
        return property;
    }
    // The temporary string lives until the end of this statement, so the pointer stays valid
    // throughout Init.
    property.Init(MonoStringToUTF8(name).c_str());
    return property;
}

void RegisterGraphicsBindings()
{
    // The text names only the class and method, so nothing here checks the parameter list against
    // the managed declaration. Change both sides together; this holds for the other registrations
    // too.
    AddInternalCall("OrvexEngine.Graphics::DrawTexture", &GraphicsDrawTexture);
}

void RegisterGUITextBindings()
{
    AddInternalCall("OrvexEngine.GUIText::set_text", &GUITextSetText);
}

void RegisterGUITextureBindings()
{
    AddInternalCall("OrvexEngine.GUITexture::set_texture", &GUITextureSetTexture);
    // The rectangle is returned through a pointer parameter, so the managed declaration needs a
    // by-reference output and not a return value.
    AddInternalCall("OrvexEngine.GUITexture::INTERNAL_get_pixelInset", &GUITextureGetPixelInset);
}

void RegisterMaterialBindings()
{
    AddInternalCall("OrvexEngine.Material::set_renderQueue", &MaterialSetRenderQueue);
    AddInternalCall("OrvexEngine.Material::SetFloat", &MaterialSetFloat);
    AddInternalCall("OrvexEngine.Material::INTERNAL_CALL_SetColor", &MaterialSetColor);
    AddInternalCall("OrvexEngine.Material::INTERNAL_CALL_SetTextureScale", &MaterialSetTextureScale);
    AddInternalCall("OrvexEngine.Material::INTERNAL_CALL_SetTextureOffset", &MaterialSetTextureOffset);
    AddInternalCall("OrvexEngine.Material::Internal_GetTextureOffset", &MaterialGetTextureOffset);
    AddInternalCall("OrvexEngine.Material::Lerp", &MaterialLerp);
}

void RegisterRendererBindings()
{
    AddInternalCall("OrvexEngine.Renderer::get_enabled", &RendererGetEnabled);
    AddInternalCall("OrvexEngine.Renderer::set_enabled", &RendererSetEnabled);
    AddInternalCall("OrvexEngine.Renderer::get_isVisible", &RendererGetIsVisible);
    AddInternalCall("OrvexEngine.Renderer::get_material", &RendererGetMaterial);
    AddInternalCall("OrvexEngine.Renderer::set_material", &RendererSetMaterial);
    AddInternalCall("OrvexEngine.Renderer::get_sharedMaterial", &RendererGetSharedMaterial);
    AddInternalCall("OrvexEngine.Renderer::get_materials", &RendererGetMaterials);
    AddInternalCall("OrvexEngine.Renderer::get_sharedMaterials", &RendererGetSharedMaterials);
}

void RegisterRenderSettingsBindings()
{
    AddInternalCall("OrvexEngine.RenderSettings::INTERNAL_get_ambientLight", &RenderSettingsGetAmbientLight);
    AddInternalCall("OrvexEngine.RenderSettings::INTERNAL_set_ambientLight", &RenderSettingsSetAmbientLight);
}

void RegisterRenderTextureBindings()
{
    AddInternalCall("OrvexEngine.RenderTexture::Internal_GetWidth", &RenderTextureGetWidth);
    AddInternalCall("OrvexEngine.RenderTexture::Internal_GetHeight", &RenderTextureGetHeight);
}

void RegisterScreenBindings()
{
    // This one returns its structure by value, unlike the pixel inset and ambient light getters,
    // which write through a pointer.
    AddInternalCall("OrvexEngine.Screen::get_currentResolution", &ScreenGetCurrentResolution);
    AddInternalCall("OrvexEngine.Screen::get_width", &ScreenGetWidth);
    AddInternalCall("OrvexEngine.Screen::get_height", &ScreenGetHeight);
}

void RegisterTextureBindings()
{
    AddInternalCall("OrvexEngine.Texture::Internal_GetWidth", &TextureGetWidth);
    AddInternalCall("OrvexEngine.Texture::Internal_GetHeight", &TextureGetHeight);
}

void RegisterTexture2DBindings()
{
    AddInternalCall("OrvexEngine.Texture2D::Internal_Create", &Texture2DInternalCreate);
}
