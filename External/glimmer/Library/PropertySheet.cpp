/*
 * Stores shader property values under name IDs and finds them again for drawing, with fallbacks.
 * Code that changes a texture property gets its entry from GetOrCreateTexEnvEntry, which makes the
 * environment and connects the two companion vectors; the scale and offset setters then write both
 * the TexEnv and the "_ST" vector. The static value lookups take a built-in name from the device's
 * tables and other names from the given sheet, then the global sheet, then a default, and report
 * the source through kind. A companion with a built-in name is device state, so sheets that use
 * that name share it.
 */
#include "External/glimmer/Library/PropertySheet.h"

#include "External/glimmer/Library/BindableTexture.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

namespace Glimmer
{
namespace
{
// Messages name this source location, whatever the file's own path.
const char kPropertiesSource[] = "External/glimmer/Library/properties";
// Reported with the dimension message, one number per entry point, so a log entry tells whether
// SetTexture or SetTexEnv made the binding.
const int kSetTextureErrorLine = 107;
const int kSetTexEnvErrorLine = 157;

// Scale in x and y, offset in z and w, the same layout that UpdateCompanions writes.
const Vector4f kScaleOffsetDefault(1.0F, 1.0F, 0.0F, 0.0F);
// UpdateCompanions puts the texel size in x and y and the width and height in z and w, so this
// reads as a texture of 1 by 1.
const Vector4f kTexelSizeDefault(1.0F, 1.0F, 1.0F, 1.0F);

void SetKind(int* kind, int value)
{
    if (kind != nullptr)
        *kind = value;
}

// An environment whose texture ID is 0 does not match even for kTexDimAny. GetTexEnv therefore
// carries on to its next source when a property exists but has nothing bound.
bool Matches(const TexEnv* env, int dimension)
{
    return env != nullptr && env->GetTextureID() != 0 && (dimension == kTexDimAny || env->GetTexDim() == dimension);
}

// Null for a name of another kind, an index past the table or no device parameters, so callers can
// pass any name and just test the result.
TexEnv* BuiltinTexEnv(FastPropertyName name)
{
    BuiltinShaderParams* builtins = GetBuiltinParams();
    if (builtins == nullptr || !name.IsBuiltinTexEnv() || name.BuiltinIndex() >= kShaderTexEnvCount)
        return nullptr;
    return builtins->texEnvs[name.BuiltinIndex()];
}

// The value of a non-built-in name: the sheet's, then the global sheet's.
template <class Map>
const typename Map::mapped_type* FindOrdinary(const PropertySheet* sheet, const Map& (PropertySheet::*map)() const,
                                              FastPropertyName name, int* kind)
{
    // The accessor passed as map picks which of the sheet's maps is searched, so one body serves
    // floats, vectors and matrices. A null sheet goes straight to the global one.
    if (sheet != nullptr)
    {
        typename Map::const_iterator found = (sheet->*map)().find(name);
        if (found != (sheet->*map)().end())
        {
            SetKind(kind, kLookupSheet);
            return &found->second;
        }
    }
    const PropertySheet* global = GetGlobalProperties();
    if (global != nullptr)
    {
        typename Map::const_iterator found = (global->*map)().find(name);
        if (found != (global->*map)().end())
        {
            SetKind(kind, kLookupGlobal);
            return &found->second;
        }
    }
    SetKind(kind, kLookupNotFound);
    return nullptr;
}
} // namespace

// The value maps are copied first, in the initialiser list. ConnectCompanions then finds a
// sheet-held "_ST" or "_TexelSize" already in m_Vectors and points at this sheet's copy. Copying
// the source's companion pointers instead would leave them aimed into another sheet.
PropertySheet::PropertySheet(const PropertySheet& defaults)
    : ThreadSharedObject(), m_Floats(defaults.m_Floats), m_Vectors(defaults.m_Vectors), m_Matrices(defaults.m_Matrices),
      m_ColorProperties(defaults.m_ColorProperties)
{
    for (const TexEnvs::value_type& source : defaults.m_TexEnvs)
    {
        // A fresh entry has null companion pointers, which is what makes ConnectCompanions look
        // them up for this sheet.
        TexEnvProperty entry;
        entry.texEnv = new TexEnv(*source.second.texEnv);
        entry.texEnv->SetOwnerSheet(this);
        ConnectCompanions(source.first, entry);
        // For a built-in companion both pointers can name the same device vector, and the
        // assignment then changes nothing.
        if (source.second.scaleOffsetValue != nullptr)
            *entry.scaleOffsetValue = *source.second.scaleOffsetValue;
        if (source.second.texelSizeValue != nullptr)
            *entry.texelSizeValue = *source.second.texelSizeValue;
        m_TexEnvs.emplace(source.first, entry);
    }
}

PropertySheet::~PropertySheet()
{
    // The environments belong to the sheet and go with it. The companion vectors are not freed
    // here, because they live in m_Vectors or in the device's table.
    for (TexEnvs::value_type& entry : m_TexEnvs)
    {
        entry.second.texEnv->Unlink();
        delete entry.second.texEnv;
    }
}

// A missing name reads as 0, which Lerp relies on for values its end sheet lacks. Use HasProperty
// where missing and zero must be told apart.
float PropertySheet::GetFloatValue(FastPropertyName name) const
{
    Floats::const_iterator found = m_Floats.find(name);
    return found != m_Floats.end() ? found->second : 0.0F;
}

Vector4f PropertySheet::GetVectorValue(FastPropertyName name) const
{
    Vectors::const_iterator found = m_Vectors.find(name);
    return found != m_Vectors.end() ? found->second : Vector4f();
}

// Null when missing. The pointer goes into the map node, so a later SetMatrix on the same name
// shows through it.
const Matrix4x4f* PropertySheet::FindMatrix(FastPropertyName name) const
{
    Matrices::const_iterator found = m_Matrices.find(name);
    return found != m_Matrices.end() ? &found->second : nullptr;
}

TexEnv* PropertySheet::FindTexEnv(FastPropertyName name) const
{
    const TexEnvProperty* entry = FindTexEnvEntry(name);
    return entry != nullptr ? entry->texEnv : nullptr;
}

const PropertySheet::TexEnvProperty* PropertySheet::FindTexEnvEntry(FastPropertyName name) const
{
    // A null result means the entry was never made; an entry with no texture bound is still
    // returned.
    TexEnvs::const_iterator found = m_TexEnvs.find(name);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

// Colour marks do not count: a name passed only to MarkColorProperty is not a property here.
bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_TexEnvs.count(name) != 0;
}

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    // Tested before the map is touched, so a bad index does not create a vector as a side effect.
    if (component < 0 || component > 3)
        return;
    Vector4f& vector = m_Vectors[name];
    float* const components[4] = {&vector.x, &vector.y, &vector.z, &vector.w};
    *components[component] = value;
}

Vector4f* PropertySheet::GetCompanion(const char* text, const Vector4f& initial)
{
    FastPropertyName name;
    name.Init(text);
    // A built-in companion is device memory and keeps its present value, so initial is not applied
    // to it. With no device parameters, a built-in name falls through to a vector in this sheet.
    if (name.IsBuiltinVector())
    {
        BuiltinShaderParams* builtins = GetBuiltinParams();
        if (builtins != nullptr)
            return &builtins->vectors[name.BuiltinIndex()];
    }
    // emplace leaves an existing vector alone and returns its node, so a "_ST" value set earlier
    // survives the connecting; initial counts only when the vector is new.
    return &m_Vectors.emplace(name, initial).first->second;
}

void PropertySheet::ConnectCompanions(FastPropertyName name, TexEnvProperty& entry)
{
    const std::string base(name.GetName());
    // Only null pointers are filled, so a repeated call keeps the companions where they are. For
    // "_MainTex" the two names are "_MainTex_ST" and "_MainTex_TexelSize".
    if (entry.scaleOffsetValue == nullptr)
        entry.scaleOffsetValue = GetCompanion((base + "_ST").c_str(), kScaleOffsetDefault);
    if (entry.texelSizeValue == nullptr)
        entry.texelSizeValue = GetCompanion((base + "_TexelSize").c_str(), kTexelSizeDefault);
}

PropertySheet::TexEnvProperty& PropertySheet::GetOrCreateTexEnvEntry(FastPropertyName name)
{
    TexEnvs::iterator found = m_TexEnvs.find(name);
    if (found != m_TexEnvs.end())
        return found->second;
    TexEnvProperty entry;
    entry.texEnv = new TexEnv();
    entry.texEnv->SetOwnerSheet(this);
    // Connected before the entry is stored, so code that takes an entry from the map can write
    // through both pointers without testing them.
    ConnectCompanions(name, entry);
    return m_TexEnvs.emplace(name, entry).first->second;
}

// Reads the scale and offset back from the environment, so they must be set there before this is
// called.
void PropertySheet::UpdateCompanions(FastPropertyName name, TexEnvProperty& entry, BindableTexture& texture, int line)
{
    TexEnv& env = *entry.texEnv;
    // The vector gets the texture's UV scale times the environment's own scale: a UV scale of 0.5
    // with a scale of 2 stores 1. The offset is stored as it is.
    const Vector2f uvScale = texture.GetUVScale();
    *entry.scaleOffsetValue =
        Vector4f(uvScale.x * env.GetScale().x, uvScale.y * env.GetScale().y, env.GetOffset().x, env.GetOffset().y);
    const Vector2f texel = texture.GetTexelSize();
    *entry.texelSizeValue = Vector4f(texel.x, texel.y, float(texture.GetGLWidth()), float(texture.GetGLHeight()));
    // Checked last and only logged; by now the texture is bound and both vectors are written. A
    // declared kTexDimAny accepts every dimension.
    const int declared = env.GetDeclaredDimension();
    if (declared != kTexDimAny && declared != texture.GetDimension())
        LogMessageString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                GetTextureDimensionName(texture.GetDimension()), GetTextureDimensionName(declared),
                                name.GetName()),
                         0, kPropertiesSource, line, kLogEngineError, 0, 0);
}

TexEnv* PropertySheet::SetTexture(FastPropertyName name, BindableTexture* texture)
{
    TexEnvProperty& entry = GetOrCreateTexEnvEntry(name);
    if (texture == nullptr)
    {
        // There is no texture for UpdateCompanions to read, so the defaults are written directly.
        entry.texEnv->SetTextureInternal(0, kTexDimNone, nullptr, nullptr);
        *entry.scaleOffsetValue = kScaleOffsetDefault;
        *entry.texelSizeValue = kTexelSizeDefault;
        return entry.texEnv;
    }
    // SetTextureInternal is handed the "_ST" pointer, so the companions have to be connected
    // before it.
    ConnectCompanions(name, entry);
    entry.texEnv->SetTextureInternal(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffsetValue);
    UpdateCompanions(name, entry, *texture, kSetTextureErrorLine);
    return entry.texEnv;
}

TexEnv* PropertySheet::SetTexEnv(FastPropertyName name, BindableTexture* texture, float scaleX, float scaleY,
                                 float offsetX, float offsetY, float pivotX, float pivotY, float rotation)
{
    TexEnvProperty& entry = GetOrCreateTexEnvEntry(name);
    if (texture == nullptr)
    {
        // With no texture the scale, offset, pivot and rotation arguments are ignored and the
        // environment's own values are not set from them.
        entry.texEnv->SetTextureInternal(0, kTexDimNone, nullptr, nullptr);
        *entry.scaleOffsetValue = kScaleOffsetDefault;
        *entry.texelSizeValue = kTexelSizeDefault;
        return entry.texEnv;
    }
    ConnectCompanions(name, entry);
    TexEnv& env = *entry.texEnv;
    env.SetTextureInternal(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffsetValue);
    env.SetOffset(offsetX, offsetY);
    env.SetScale(scaleX, scaleY);
    env.SetPivot(pivotX, pivotY);
    env.SetRotation(rotation);
    // Must follow the setters above: run earlier, it would write the previous scale and offset
    // into "_ST".
    UpdateCompanions(name, entry, *texture, kSetTexEnvErrorLine);
    return entry.texEnv;
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TexEnvProperty& entry = GetOrCreateTexEnvEntry(name);
    // The environment keeps the plain scale and the vector gets the product. A scale of 2 with a
    // UV scale of 0.5 stores 2 in the environment and 1 in x.
    entry.texEnv->SetScale(x, y);
    entry.scaleOffsetValue->x = x * entry.texEnv->GetUVScale().x;
    entry.scaleOffsetValue->y = y * entry.texEnv->GetUVScale().y;
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TexEnvProperty& entry = GetOrCreateTexEnvEntry(name);
    entry.texEnv->SetOffset(x, y);
    // The UV scale does not apply to offsets, here or in UpdateCompanions.
    entry.scaleOffsetValue->z = x;
    entry.scaleOffsetValue->w = y;
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    TexEnvProperty& entry = GetOrCreateTexEnvEntry(name);
    entry.texEnv->SetScaleOffsetComponent(component, value);
    Vector4f& st = *entry.scaleOffsetValue;
    // Only components 0 and 1, the scale, are multiplied by it. The environment is given the plain
    // value in each case.
    const Vector2f uvScale = entry.texEnv->GetUVScale();
    if (component == 0)
        st.x = value * uvScale.x;
    else if (component == 1)
        st.y = value * uvScale.y;
    else if (component == 2)
        st.z = value;
    else
        st.w = value;
}

void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    // "_ST" has no room for a rotation, so only the environment changes; the entry is made when
    // missing.
    GetOrCreateTexEnvEntry(name).texEnv->SetRotation(degrees);
}

// Names found only in end are not visited, and matrices and textures are left alone. t is not
// clamped: at 0.25 a start of 2 and an end of 6 give 0.25 * 6 + 0.75 * 2 = 3, and values outside 0
// to 1 extrapolate.
void PropertySheet::Lerp(const PropertySheet& start, const PropertySheet& end, float t)
{
    for (const Floats::value_type& entry : start.m_Floats)
        m_Floats[entry.first] = t * end.GetFloatValue(entry.first) + (1.0F - t) * entry.second;
    for (const Vectors::value_type& entry : start.m_Vectors)
    {
        const Vector4f e = end.GetVectorValue(entry.first);
        const Vector4f& s = entry.second;
        // The result is built in full before it is assigned, so start may be this same sheet.
        m_Vectors[entry.first] = Vector4f(t * e.x + (1.0F - t) * s.x, t * e.y + (1.0F - t) * s.y,
                                          t * e.z + (1.0F - t) * s.z, t * e.w + (1.0F - t) * s.w);
    }
}

namespace
{
// A full lookup of one kind of value. builtin is the device's value for a
// built-in ID of this kind (null for another kind, or with no device).
template <class Map>
typename Map::mapped_type FullLookup(const PropertySheet* sheet, FastPropertyName name, int* kind,
                                     const typename Map::mapped_type* builtin, const Map& (PropertySheet::*map)() const,
                                     const typename Map::mapped_type& fallback)
{
    if (name.index == -1)
    {
        SetKind(kind, kLookupNoName);
        return fallback;
    }
    // The search ends here for a built-in name, with or without a device value, so a sheet entry
    // under such a name is not seen by this lookup.
    if (name.IsBuiltin())
    {
        SetKind(kind, builtin != nullptr ? kLookupBuiltin : kLookupNotFound);
        return builtin != nullptr ? *builtin : fallback;
    }
    const typename Map::mapped_type* value = FindOrdinary(sheet, map, name, kind);
    return value != nullptr ? *value : fallback;
}

const Vector4f* BuiltinVector(FastPropertyName name)
{
    BuiltinShaderParams* builtins = GetBuiltinParams();
    if (builtins == nullptr || !name.IsBuiltinVector() || name.BuiltinIndex() >= kShaderVecCount)
        return nullptr;
    return &builtins->vectors[name.BuiltinIndex()];
}

const Matrix4x4f* BuiltinMatrix(FastPropertyName name)
{
    BuiltinShaderParams* builtins = GetBuiltinParams();
    if (builtins == nullptr || !name.IsBuiltinMatrix() || name.BuiltinIndex() >= kShaderMatCount)
        return nullptr;
    return &builtins->matrices[name.BuiltinIndex()];
}
} // namespace

float PropertySheet::GetFloat(const PropertySheet* sheet, FastPropertyName name, int* kind)
{
    const Vector4f* builtin = BuiltinVector(name);
    // A built-in vector asked for as a float gives its x component.
    return FullLookup(sheet, name, kind, builtin != nullptr ? &builtin->x : nullptr, &PropertySheet::GetFloatsMap,
                      0.0F);
}

Vector4f PropertySheet::GetVector(const PropertySheet* sheet, FastPropertyName name, int* kind)
{
    return FullLookup(sheet, name, kind, BuiltinVector(name), &PropertySheet::GetVectorMap, Vector4f());
}

Matrix4x4f PropertySheet::GetMatrix(const PropertySheet* sheet, FastPropertyName name, int* kind)
{
    return FullLookup(sheet, name, kind, BuiltinMatrix(name), &PropertySheet::GetMatrixMap, Matrix4x4f());
}

// Tries the device's table, the sheet, the default texture named by the sheet's environment, the
// global sheet and last the default environment. Unlike FullLookup, a built-in name that does not
// match goes on to the sheets.
TexEnv* PropertySheet::GetTexEnv(const PropertySheet* sheet, FastPropertyName name, int dimension, int* kind)
{
    if (name.index == -1)
    {
        SetKind(kind, kLookupNoName);
        return GetDefaultTexEnv(dimension);
    }
    TexEnv* builtin = BuiltinTexEnv(name);
    if (Matches(builtin, dimension))
    {
        SetKind(kind, kLookupBuiltin);
        return builtin;
    }
    // Kept even when it does not match, since its default texture name is used below.
    TexEnv* own = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr;
    if (Matches(own, dimension))
    {
        SetKind(kind, kLookupSheet);
        return own;
    }
    PropertySheet* global = GetGlobalProperties();
    if (own != nullptr && own->GetDefaultTextureName() != -1)
    {
        FastPropertyName fallback;
        fallback.index = own->GetDefaultTextureName();
        TexEnv* candidate = nullptr;
        int candidateKind = kLookupGlobal;
        if (fallback.IsBuiltin())
        {
            candidate = BuiltinTexEnv(fallback);
            candidateKind = kLookupBuiltin;
        }
        else if (global != nullptr)
            candidate = global->FindTexEnv(fallback);
        if (Matches(candidate, dimension))
        {
            SetKind(kind, candidateKind);
            return candidate;
        }
    }
    TexEnv* fromGlobal = global != nullptr ? global->FindTexEnv(name) : nullptr;
    if (Matches(fromGlobal, dimension))
    {
        SetKind(kind, kLookupGlobal);
        return fromGlobal;
    }
    SetKind(kind, kLookupNotFound);
    return GetDefaultTexEnv(dimension);
}

// Searches the sheet, then the global sheet, then the device, and does not use Matches. An entry
// without a texture therefore still answers, and it hides a global one of the same name.
void PropertySheet::GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& dimension, int& texGen)
{
    const TexEnv* env = nullptr;
    if (name.index != -1)
    {
        env = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr;
        const PropertySheet* global = GetGlobalProperties();
        if (env == nullptr && global != nullptr)
            env = global->FindTexEnv(name);
        // Only a built-in texture ID reads the device's environments.
        if (env == nullptr)
            env = BuiltinTexEnv(name);
    }
    dimension = env != nullptr ? env->GetTexDim() : -1;
    texGen = env != nullptr ? env->GetTexGen() : -1;
}
} // namespace Glimmer
