/*
 * Holds a material's values in two places: m_SavedProperties, the lasting set, and m_Properties,
 * the sheet used for drawing. BuildProperties gets a sheet from the shader and writes the saved
 * values over it; EnsureProperties does so on demand after AfterLoad or ReleaseAllMaterials has
 * dropped the sheet. The setters write the sheet and, where a saved entry exists, that entry too,
 * and SetPass hands the sheet to the shader. Materials also enter a list guarded by gLiveMutex,
 * which ReleaseAllMaterials goes through.
 */
#include "Runtime/Shaders/Material.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

namespace Orvex
{
namespace
{
const int kBlankMaterialHideFlags = 13;
const int kInstantiateWarningLine = 475;
const char kInstantiateWarning[] =
    "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the "
    "scene. You most likely want to use renderer.sharedMaterial instead.";

// Made on the first request by GetInternalBlankMaterial; the destructor clears it, so that a later
// request makes a new material instead of returning a dangling pointer.
Material* gBlankMaterial = nullptr;

// Every live material, including those the class registry does not know
// (ProceduralMaterial), for the engine's clean-up. Materials are made on the
// loading thread too.
std::mutex gLiveMutex;
// The list is built on first use, so it exists even for a material made during static
// initialization. Callers must hold gLiveMutex.
std::vector<Material*>& LiveMaterials()
{
    static std::vector<Material*> live;
    return live;
}

Vector4f ToVector(const ColorRGBAf& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

// The active-space value of a colour the sheet marks as a colour property.
Vector4f SheetColor(const Glimmer::PropertySheet& sheet, FastPropertyName name, const ColorRGBAf& color)
{
    return ToVector(sheet.IsColorProperty(name) ? ConvertColorToActiveSpace(color) : color);
}

Glimmer::BindableTexture* Bindable(Texture* texture)
{
    return texture;
}

// Gives a bare object: the callers must run Reset and then AfterLoad on it, in that order.
Material* ProduceMaterial()
{
    return static_cast<Material*>(Object::Produce(kClassIDMaterial, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

// Adds only what is not saved yet: insert leaves an existing entry alone, so saved values win over
// the shader's defaults.
void OrvexPropertySheet::AddShaderDefaults(const Glimmer::PropertySheet& defaults)
{
    for (const auto& [name, value] : defaults.GetFloatsMap())
        m_Floats.insert({name, value});
    // The companions of textures are found by pointer: they are the texture
    // entries' own "_ST" and "_TexelSize" vectors.
    std::vector<const Vector4f*> companions;
    for (const auto& [name, entry] : defaults.GetTexEnvsMap())
    {
        companions.push_back(entry.scaleOffsetValue);
        companions.push_back(entry.texelSizeValue);
    }
    // The loop has to bind by reference, since the test below compares addresses inside the
    // sheet's map and a copied value would never match. Companions are left out because they
    // belong to a texture, whose scale and offset are saved with its entry further down.
    for (const auto& [name, value] : defaults.GetVectorMap())
    {
        bool companion = false;
        for (const Vector4f* pointer : companions)
            companion = companion || pointer == &value;
        if (!companion)
            m_Colors.insert({name, ColorRGBAf(value.x, value.y, value.z, value.w)});
    }
    for (const auto& [name, entry] : defaults.GetTexEnvsMap())
    {
        if (m_TexEnvs.count(name) != 0)
            continue;
        OrvexTexEnv saved;
        // Without a TexEnv the entry keeps the values OrvexTexEnv starts with, so the name is
        // still listed and the setters can find it.
        if (entry.texEnv != nullptr)
        {
            const Matrix4x4f matrix = entry.texEnv->GetMatrix(&defaults);
            // Elements 0 and 5 are the scale on the diagonal, 12 and 13 the translation: a scale
            // of 2 by 3 with an offset of 0.5 by 0 is read as 2, 3, 0.5 and 0.
            saved.m_Scale = Vector2f(matrix[0], matrix[5]);
            saved.m_Offset = Vector2f(matrix[12], matrix[13]);
        }
        m_TexEnvs.insert({name, saved});
    }
}

// Writes saved values only for names the sheet has; the others stay saved for a shader that does
// have them. Each kind is gathered first and written afterwards, so that no setter runs while its
// map is being walked.
void OrvexPropertySheet::ApplyToSheet(Glimmer::PropertySheet& sheet) const
{
    std::vector<std::pair<FastPropertyName, float>> floats;
    for (const auto& [name, value] : sheet.GetFloatsMap())
        if (auto found = m_Floats.find(name); found != m_Floats.end())
            floats.push_back({name, found->second});
    for (const auto& [name, value] : floats)
        sheet.SetFloat(name, value);

    std::vector<std::pair<FastPropertyName, Vector4f>> vectors;
    for (const auto& [name, value] : sheet.GetVectorMap())
        if (auto found = m_Colors.find(name); found != m_Colors.end())
            vectors.push_back({name, SheetColor(sheet, name, found->second)});
    for (const auto& [name, value] : vectors)
        sheet.SetVector(name, value);

    // Pointers into m_TexEnvs are enough here, as nothing is added to or removed from it before
    // they are used.
    std::vector<std::pair<FastPropertyName, const OrvexTexEnv*>> textures;
    for (const auto& [name, entry] : sheet.GetTexEnvsMap())
        if (auto found = m_TexEnvs.find(name); found != m_TexEnvs.end())
            textures.push_back({name, &found->second});
    for (const auto& [name, saved] : textures)
    {
        Texture* texture = saved->m_Texture;
        // With no texture only the null is passed on; the saved scale, offset, pivot and rotation
        // go to the sheet together with a texture.
        if (texture == nullptr)
            sheet.SetTexture(name, nullptr);
        else
            sheet.SetTexEnv(name, Bindable(texture), saved->m_Scale.x, saved->m_Scale.y, saved->m_Offset.x,
                            saved->m_Offset.y, saved->m_Pivot.x, saved->m_Pivot.y, saved->m_Rotation);
    }
}

Material::Material(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    std::lock_guard<std::mutex> lock(gLiveMutex);
    LiveMaterials().push_back(this);
}

// The sheet's owner and the shader's user list both refer back to this material, so those ties are
// cut before the object goes away.
Material::~Material()
{
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
    if (gBlankMaterial == this)
        gBlankMaterial = nullptr;
    std::lock_guard<std::mutex> lock(gLiveMutex);
    std::vector<Material*>& live = LiveMaterials();
    std::erase(live, this);
}

// Loading may have changed the saved values or the shader, so a sheet built earlier is dropped,
// and the next EnsureProperties builds a new one.
void Material::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
}

void Material::Reset()
{
    Super::Reset();
    ReleaseProperties();
    m_ShaderUserNode.RemoveFromList();
    // Emptied first, because AddShaderDefaults would otherwise keep the old values. If the shader
    // has no defaults to offer, the set stays empty.
    m_SavedProperties = OrvexPropertySheet();
    Shader* shader = GetShader();
    if (shader != nullptr && shader->GetShader() != nullptr && shader->GetShader()->GetDefaultProperties() != nullptr)
        m_SavedProperties.AddShaderDefaults(*shader->GetShader()->GetDefaultProperties());
    BuildProperties();
}

// An estimate from element counts: three floats add 3 * (sizeof(FastPropertyName) + 4) bytes. Map
// overhead, the saved properties and the textures themselves are not counted, and a missing sheet
// is not built just to be measured.
int Material::GetRuntimeMemorySize() const
{
    int size = int(sizeof(Material));
    if (m_Properties == nullptr)
        return size;
    const Glimmer::PropertySheet& sheet = *m_Properties;
    size += int(sizeof(Glimmer::PropertySheet));
    size += int(sheet.GetFloatsMap().size() * (sizeof(FastPropertyName) + sizeof(float)));
    size += int(sheet.GetVectorMap().size() * (sizeof(FastPropertyName) + sizeof(Vector4f)));
    size += int(sheet.GetMatrixMap().size() * (sizeof(FastPropertyName) + sizeof(Matrix4x4f)));
    size += int(sheet.GetTexEnvsMap().size() *
                (sizeof(FastPropertyName) + sizeof(Glimmer::PropertySheet::TexEnvProperty)));
    size += int(sheet.GetColorProperties().size() * sizeof(FastPropertyName));
    return size;
}

void Material::ReleaseProperties()
{
    if (m_Properties == nullptr)
        return;
    // The back pointer is cleared while this material still holds the sheet, which must not be
    // touched after Release. A sheet owned by someone else keeps its owner.
    if (m_Properties->GetOwner() == this)
        m_Properties->SetOwner(nullptr);
    m_Properties->Release();
    m_Properties = nullptr;
}

void Material::JoinShaderUsers()
{
    // Uses m_Shader rather than GetShader, so a material that merely falls back to the default
    // shader is not listed among that shader's users.
    if (Shader* shader = m_Shader)
        shader->GetUsers().push_back(m_ShaderUserNode);
}

// Replaces the sheet with a new one. Whatever was set on the old sheet alone, such as a matrix, is
// lost; only saved values are written again.
void Material::BuildProperties()
{
    ReleaseProperties();
    Shader* shader = GetShader();
    // A queue with kCustomQueueBit set is the material's own and is kept. Otherwise the shader's
    // queue is taken with the bit masked out, so that the next build follows the shader again.
    if ((m_RenderQueue & kCustomQueueBit) == 0 && shader != nullptr && shader->GetShader() != nullptr)
        m_RenderQueue = UInt32(shader->GetShader()->GetRenderQueue()) & ~kCustomQueueBit;
    Glimmer::PropertySheet* sheet = shader != nullptr ? shader->MakeProperties() : nullptr;
    // An empty sheet stands in when there is no shader or it yields none, because EnsureProperties
    // dereferences m_Properties after building.
    if (sheet == nullptr)
        sheet = new Glimmer::PropertySheet();
    sheet->SetOwner(this);
    m_Properties = sheet;
    m_SavedProperties.ApplyToSheet(*m_Properties);
    JoinShaderUsers();
}

// The reference is good only until the sheet is next released or rebuilt, so don't keep it across
// SetShader, Reset or AfterLoad.
Glimmer::PropertySheet& Material::EnsureProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return *m_Properties;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    // Assigned before Reset, which saves the defaults of whatever shader is set at that point.
    material->m_Shader = shader;
    material->Reset();
    material->AfterLoad(kAfterLoadInstantiateOrCode);
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // AfterLoad has dropped the sheet that Reset built, so it is built again here.
    material->BuildProperties();
    return material;
}

// Hands out one shared material. It is returned without a sheet, since AfterLoad runs last; the
// first use that needs one builds it.
Material* Material::GetInternalBlankMaterial()
{
    if (gBlankMaterial != nullptr)
        return gBlankMaterial;
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AfterLoad(kAfterLoadInstantiateOrCode);
    material->SetHideFlags(kBlankMaterialHideFlags);
    gBlankMaterial = material;
    return material;
}

// Gives a renderer a material of its own. For renderer 42, a material with another owner is copied
// and the copy's m_Owner becomes 42; passing that copy in again returns it unchanged, so repeated
// calls don't pile up copies. The result is null only when the default material cannot be found or
// no copy can be made.
Material* Material::GetInstantiatedMaterial(Material* material, Object* renderer, bool allowOutsidePlay)
{
    if (material == nullptr)
        material = ObjectAsClass<Material>(
            GetBuiltinResourceManager().GetResource(kClassIDMaterial, "Default-Diffuse.mat"));
    if (material == nullptr)
        return nullptr;
    const InstanceID rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_Owner == rendererID)
        return material;
    if (!allowOutsidePlay && !IsWorldRunning())
        LogMessageString(kInstantiateWarning, 0, "Runtime/Shaders/Material", kInstantiateWarningLine,
                         kLogEngineWarning, rendererID, 0);

    Material* instance = nullptr;
    if (material->GetClassID() == kClassIDProceduralMaterial)
        instance = ProceduralMaterial::Clone(static_cast<ProceduralMaterial&>(*material));
    else
    {
        instance = ProduceMaterial();
        if (instance != nullptr)
        {
            instance->Reset();
            instance->AfterLoad(kAfterLoadInstantiateOrCode);
        }
    }
    if (instance == nullptr)
        return nullptr;
    // "Red" becomes "Red (Instance)"; copying that copy for another renderer appends the suffix a
    // second time.
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_Owner = rendererID;
    // Any sheet left from making the instance is dropped. The source's sheet is copied, not
    // shared, so that setters on the instance write to a sheet of its own. If the source has none,
    // the instance builds one later from the saved properties copied below.
    instance->ReleaseProperties();
    if (material->m_Properties != nullptr)
    {
        instance->m_Properties = new Glimmer::PropertySheet(*material->m_Properties);
        instance->m_Properties->SetOwner(instance);
    }
    // Copied together with kCustomQueueBit, so a custom queue stays custom in the instance.
    instance->m_RenderQueue = material->m_RenderQueue;
    instance->m_SavedProperties = material->m_SavedProperties;
    instance->m_ShaderUserNode.RemoveFromList();
    instance->JoinShaderUsers();
    return instance;
}

Shader* Material::GetShader() const
{
    if (Shader* shader = m_Shader)
        return shader;
    // The default may be null too, which is why callers still test the result.
    return Shader::GetDefault();
}

// Saved values missing from the new shader's sheet are kept, so going back to the earlier shader
// brings them back. A custom render queue survives as well.
void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    BuildProperties();
}

Glimmer::PropertySheet& Material::GetProperties()
{
    return EnsureProperties();
}

bool Material::HasProperty(FastPropertyName name)
{
    return EnsureProperties().HasProperty(name);
}

int Material::GetActualRenderQueue()
{
    // Building the sheet is also what refreshes m_RenderQueue from the shader, so it has to come
    // before the read.
    EnsureProperties();
    return int(m_RenderQueue & ~kCustomQueueBit);
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    // Sub-shader 0 is the only one counted, so there must be at least one before it is fetched.
    if (shader == nullptr || shader->GetShader() == nullptr || shader->GetShader()->GetSubShaderCount() == 0)
        return 0;
    return shader->GetShader()->GetSubShader(0).GetValidPassCount();
}

Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureProperties();
    // Read from the saved set, which holds the Texture itself, while the sheet was given a
    // BindableTexture. A name without a saved entry gives null.
    auto found = m_SavedProperties.m_TexEnvs.find(name);
    return found != m_SavedProperties.m_TexEnvs.end() ? static_cast<Texture*>(found->second.m_Texture) : nullptr;
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const Glimmer::TexEnv* texEnv = EnsureProperties().FindTexEnv(name);
    return texEnv != nullptr ? texEnv->GetOffset() : Vector2f(0.0F, 0.0F);
}

const ChannelBinding* Material::SetPass(int passIndex, int subShaderIndex)
{
    Shader* shader = GetShader();
    Glimmer::PropertySheet& sheet = EnsureProperties();
    // ApplyPass takes the sub-shader index before the pass index, the reverse of this method's
    // parameters.
    return shader != nullptr ? shader->ApplyPass(subShaderIndex, passIndex, &sheet) : nullptr;
}

const ChannelBinding* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // Compares with m_Shader itself, not with the fallback: a null shader on a material that has
    // none goes to SetPass and so to the default shader, while on other materials it yields null.
    if (shader == static_cast<Shader*>(m_Shader))
        return SetPass(passIndex, subShaderIndex);
    Glimmer::PropertySheet& sheet = EnsureProperties();
    return shader != nullptr ? shader->ApplyPass(subShaderIndex, passIndex, &sheet) : nullptr;
}

// Like the other setters, changes a saved entry only if there is one, and the sheet in either
// case. A name without a saved entry therefore keeps its value only until the sheet is rebuilt.
void Material::SetFloat(FastPropertyName name, float value)
{
    if (auto found = m_SavedProperties.m_Floats.find(name); found != m_SavedProperties.m_Floats.end())
        found->second = value;
    EnsureProperties().SetFloat(name, value);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    // Saved as given, while the sheet gets the active-space value. Saving the converted colour
    // would convert it again when ApplyToSheet runs.
    if (auto found = m_SavedProperties.m_Colors.find(name); found != m_SavedProperties.m_Colors.end())
        found->second = color;
    Glimmer::PropertySheet& sheet = EnsureProperties();
    sheet.SetVector(name, SheetColor(sheet, name, color));
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto found = m_SavedProperties.m_Colors.find(name); found != m_SavedProperties.m_Colors.end())
    {
        // Component 2, for instance, picks b.
        float* channels[] = {&found->second.r, &found->second.g, &found->second.b, &found->second.a};
        *channels[component] = value;
    }
    Glimmer::PropertySheet& sheet = EnsureProperties();
    // Comes after the saved entry was written, which must keep the unconverted value. Alpha,
    // component 3, is not converted.
    if (component < 3 && sheet.IsColorProperty(name) && GetActiveColorSpace() == kLinearColorSpace)
        value = GammaToLinearSpace(value);
    sheet.SetVectorComponent(name, component, value);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    if (auto found = m_SavedProperties.m_TexEnvs.find(name); found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Texture = texture;
    EnsureProperties().SetTexture(name, Bindable(texture));
}

void Material::SetTextureScale(FastPropertyName name, float x, float y)
{
    if (auto found = m_SavedProperties.m_TexEnvs.find(name); found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Scale = Vector2f(x, y);
    EnsureProperties().SetTextureScale(name, x, y);
}

void Material::SetTextureOffset(FastPropertyName name, float x, float y)
{
    if (auto found = m_SavedProperties.m_TexEnvs.find(name); found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Offset = Vector2f(x, y);
    EnsureProperties().SetTextureOffset(name, x, y);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto found = m_SavedProperties.m_TexEnvs.find(name); found != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale, 2 and 3 the offset: component 2 with value 0.5 sets
        // the x offset to 0.5.
        float* parts[] = {&found->second.m_Scale.x, &found->second.m_Scale.y, &found->second.m_Offset.x,
                          &found->second.m_Offset.y};
        *parts[component] = value;
    }
    EnsureProperties().SetTextureScaleOffsetComponent(name, component, value);
}

void Material::SetTexEnvFloat(FastPropertyName name, float degrees)
{
    if (auto found = m_SavedProperties.m_TexEnvs.find(name); found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Rotation = degrees;
    EnsureProperties().SetTextureRotation(name, degrees);
}

// Matrices have no saved counterpart, so they must be set again after the sheet has been rebuilt.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsureProperties().SetMatrix(name, matrix);
}

void Material::Lerp(Material& start, Material& end, float t)
{
    Glimmer::PropertySheet& startSheet = start.EnsureProperties();
    Glimmer::PropertySheet& endSheet = end.EnsureProperties();
    // Changes this material's sheet alone; the saved values stay, and a rebuild returns to them.
    // This material may itself be start or end: its sheet then exists already, so this call leaves
    // the references above valid.
    EnsureProperties().Lerp(startSheet, endSheet, t);
}

void Material::ReleaseAllMaterials()
{
    std::vector<Material*> live;
    {
        std::lock_guard<std::mutex> lock(gLiveMutex);
        // The lock covers just the copying, so no material may be destroyed while the loop below
        // runs. The materials themselves live on and build a new sheet when they next need one.
        live = LiveMaterials();
    }
    for (Material* material : live)
    {
        material->ReleaseProperties();
        material->m_ShaderUserNode.RemoveFromList();
    }
}

void Material::RegisterClass()
{
    RegisterDerivedClass<Material>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                   { return ConstructObjectWithLabel<Material>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(Material)
} // namespace Orvex
