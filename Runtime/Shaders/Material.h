#pragma once

#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>

class ChannelBinding;
class Shader;
class Texture;

namespace Orvex
{
// One saved texture property. The pivot and rotation live in memory only.
struct OrvexTexEnv
{
    Vector2f m_Scale{1.0F, 1.0F};
    Vector2f m_Offset{0.0F, 0.0F};
    Vector2f m_Pivot{0.0F, 0.0F};
    float m_Rotation = 0.0F;
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// A material's serialized values by property name; colours as authored (in
// gamma space).
struct OrvexPropertySheet
{
    typedef std::map<FastPropertyName, OrvexTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Adds what defaults holds and this sheet lacks; never overwrites. The
    // "_ST" and "_TexelSize" companions of its textures are not colours.
    void AddShaderDefaults(const Glimmer::PropertySheet& defaults);
    // Writes the saved values of the properties sheet declares into it;
    // other saved entries have no effect.
    void ApplyToSheet(Glimmer::PropertySheet& sheet) const;

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

// A shader with values: the saved properties (serialized) and a runtime
// property sheet built lazily from the shader's defaults and the saved
// values, which passes read when drawing. Setters update both. Main thread
// only; reading may run on the loading thread.
class Material : public NamedObject, public Glimmer::PropertySheetOwner
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, kClassIDMaterial, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr UInt32 kCustomQueueBit = 0x80000000U;

    Material(MemLabel label, ObjectCreationMode mode);
    ~Material() override;

    // Drops the runtime sheet (rebuilt on next use) and leaves the users list.
    void AfterLoad(AfterLoadMode mode) override;
    // AfterLoad's steps, then the saved properties become the shader's (or
    // the default shader's) defaults and the sheet is built.
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // Glimmer::PropertySheetOwner: a texture change altered the sheet.
    void SetPropertiesDirty() override { m_PropertiesDirty = true; }
    bool ArePropertiesDirty() const { return m_PropertiesDirty; }

    // Through the object factory (reset, after-load), named after shader.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // The renderer's own copy of material; see the .cpp for the steps.
    static Material* GetInstantiatedMaterial(Material* material, Object* renderer, bool allowOutsidePlay);
    // A process-wide material without shader (hide flags 13).
    static Material* GetInternalBlankMaterial();

    // The shader, or the default shader when none resolves.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    // The runtime sheet (built first when missing).
    Glimmer::PropertySheet& GetProperties();
    bool HasRuntimeProperties() const { return m_Properties != nullptr; }
    bool HasProperty(FastPropertyName name);
    // Bits 0 to 30 of the queue word, after building.
    int GetActualRenderQueue();
    UInt32 GetRenderQueueWord() const { return m_RenderQueue; }
    void SetCustomRenderQueue(int queue) { m_RenderQueue = UInt32(queue) | kCustomQueueBit; }
    int GetPassCount() const;
    Texture* GetTexture(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);

    const ChannelBinding* SetPass(int passIndex, int subShaderIndex = 0);
    const ChannelBinding* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex = 0);

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorIndexed(FastPropertyName name, int component, float value);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetTexEnvFloat(FastPropertyName name, float degrees);
    // Runtime only: lost at the next rebuild.
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    // t as given (callers clamp); the saved properties stay.
    void Lerp(Material& start, Material& end, float t);

    // Drops the runtime sheet and rebuilds it from the shader and the saved
    // values.
    void BuildProperties();

    OrvexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    InstanceID GetOwner() const { return m_Owner; }
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }

    // Engine clean-up: every material left drops its sheet and its list.
    static void ReleaseAllMaterials();
    static void RegisterClass();

private:
    // Clears the sheet's owner before letting go: another holder may keep it.
    void ReleaseProperties();
    void JoinShaderUsers();
    Glimmer::PropertySheet& EnsureProperties();

    PPtr<Shader> m_Shader;
    Glimmer::PropertySheet* m_Properties = nullptr;
    UInt32 m_RenderQueue = 2000;
    InstanceID m_Owner = 0;
    OrvexPropertySheet m_SavedProperties;
    ListNode<Material> m_ShaderUserNode{this};
    bool m_PropertiesDirty = false;
};

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
} // namespace Orvex
