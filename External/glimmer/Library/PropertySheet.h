#pragma once

#include "External/glimmer/Library/ThreadSharedObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <map>
#include <set>

namespace Glimmer
{
class BindableTexture;
class TexEnv;

// The object a sheet belongs to (a material); told when a texture change
// alters what the sheet shows.
class PropertySheetOwner
{
public:
    virtual void SetPropertiesDirty() = 0;

protected:
    ~PropertySheetOwner() = default;
};

// Where a full lookup found its value.
enum PropertyLookupKind
{
    kLookupSheet = 0,
    kLookupGlobal = 1,
    kLookupBuiltin = 2,
    kLookupNoName = 3,
    kLookupNotFound = 4,
};

// The values shader passes read at draw time: floats, vectors, matrices and
// texture environments keyed by property ID. Shaders hold one of defaults,
// materials their own, and one global sheet sits behind all of them.
// Reference counted; the maps are main-thread only. Map nodes are stable, so
// the "_ST" and "_TexelSize" companion pointers of a texture entry stay valid
// while the sheet lives (they point into this sheet's vectors or into the
// device's built-in vectors).
class PropertySheet : public ThreadSharedObject
{
public:
    struct TexEnvProperty
    {
        // Owned.
        TexEnv* texEnv = nullptr;
        Vector4f* scaleOffsetValue = nullptr;
        Vector4f* texelSizeValue = nullptr;
    };
    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, Matrix4x4f> Matrices;
    typedef std::map<FastPropertyName, TexEnvProperty> TexEnvs;
    typedef std::set<FastPropertyName> ColorProperties;

    PropertySheet() = default;
    // Copies every value of defaults; each texture environment is copied with
    // this sheet as its sheet, its companions connected here and given the
    // source's companion values. No owner.
    explicit PropertySheet(const PropertySheet& defaults);

    // One sheet only.
    float GetFloatValue(FastPropertyName name) const;
    Vector4f GetVectorValue(FastPropertyName name) const;
    const Matrix4x4f* FindMatrix(FastPropertyName name) const;
    TexEnv* FindTexEnv(FastPropertyName name) const;
    const TexEnvProperty* FindTexEnvEntry(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;
    bool IsColorProperty(FastPropertyName name) const { return m_ColorProperties.count(name) != 0; }

    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    void SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
    // A missing vector is made as zeros with that component set.
    void SetVectorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix) { m_Matrices[name] = matrix; }
    void MarkColorProperty(FastPropertyName name) { m_ColorProperties.insert(name); }

    // Binds texture (null empties the environment and resets "_ST" to
    // (1, 1, 0, 0) and "_TexelSize" to (1, 1, 1, 1)) and keeps the
    // companions current; a dimension other than the declared one is logged
    // and bound anyway. Returns the environment.
    TexEnv* SetTexture(FastPropertyName name, BindableTexture* texture);
    // SetTexture with offset, scale, pivot and rotation applied, in that
    // order.
    TexEnv* SetTexEnv(FastPropertyName name, BindableTexture* texture, float scaleX, float scaleY, float offsetX,
                      float offsetY, float pivotX, float pivotY, float rotation);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetTextureRotation(FastPropertyName name, float degrees);
    // The entry of name, made (default environment, companions) when missing.
    TexEnvProperty& GetOrCreateTexEnvEntry(FastPropertyName name);

    // This sheet's floats and vectors named in start become
    // t * end + (1 - t) * start; values missing in end read as 0.
    void Lerp(const PropertySheet& start, const PropertySheet& end, float t);

    // Full lookups: a built-in ID of the value's own kind from the device's
    // tables, other names from sheet (may be null), then the global sheet,
    // then the default. A built-in ID of another kind is not found. kind
    // receives a PropertyLookupKind when given.
    static float GetFloat(const PropertySheet* sheet, FastPropertyName name, int* kind = nullptr);
    static Vector4f GetVector(const PropertySheet* sheet, FastPropertyName name, int* kind = nullptr);
    static Matrix4x4f GetMatrix(const PropertySheet* sheet, FastPropertyName name, int* kind = nullptr);
    // An environment matches when it has a texture and dimension is any (5)
    // or its bound dimension. Falls back to the default environment of
    // dimension.
    static TexEnv* GetTexEnv(const PropertySheet* sheet, FastPropertyName name, int dimension, int* kind = nullptr);
    // The bound dimension and texgen mode of the environment of name, or
    // (-1, -1).
    static void GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& dimension, int& texGen);

    void SetOwner(PropertySheetOwner* owner) { m_Owner = owner; }
    PropertySheetOwner* GetOwner() const { return m_Owner; }
    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorMap() const { return m_Vectors; }
    const Matrices& GetMatrixMap() const { return m_Matrices; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }
    const ColorProperties& GetColorProperties() const { return m_ColorProperties; }

protected:
    // Unlinks and deletes every environment.
    ~PropertySheet() override;

private:
    // Points the missing companions of name's entry at "<name>_ST" and
    // "<name>_TexelSize" (a built-in vector, or this sheet's vector, made
    // with (1, 1, 0, 0) / (1, 1, 1, 1) when missing).
    void ConnectCompanions(FastPropertyName name, TexEnvProperty& entry);
    Vector4f* GetCompanion(const char* name, const Vector4f& initial);
    // "_ST" and "_TexelSize" from the bound texture, and the dimension check
    // (logged as from line).
    void UpdateCompanions(FastPropertyName name, TexEnvProperty& entry, BindableTexture& texture, int line);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
    ColorProperties m_ColorProperties;
    PropertySheetOwner* m_Owner = nullptr;
};
} // namespace Glimmer
