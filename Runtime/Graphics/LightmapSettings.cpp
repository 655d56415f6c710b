/*
 * Turns a renderer's lightmap index into global shader keywords and built-in shader parameters on
 * the device. Beside the serialized slot list it keeps a flat table of texture IDs, three per
 * slot, which drawing reads instead of resolving the references again. Loading, replacing and
 * appending therefore each end by rebuilding that table. Registration also installs two hooks
 * through which code holding plain Objects can count a level's lightmaps and append one level's
 * slots to another's.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/TexEnv.h"

#include <algorithm>

namespace
{
struct LightmapKeywords
{
    int off = ShaderKeyword::Create("LIGHTMAP_OFF");
    int on = ShaderKeyword::Create("LIGHTMAP_ON");
    int directionalOff = ShaderKeyword::Create("DIRLIGHTMAP_OFF");
    int directionalOn = ShaderKeyword::Create("DIRLIGHTMAP_ON");
};

const LightmapKeywords& GetLightmapKeywords()
{
    static const LightmapKeywords keywords;
    return keywords;
}

// Built-in parameter indices of the lightmap textures, tiling/offset and
// matrix.
struct LightmapParams
{
    // A negative index marks a parameter that was not found; SetupObjectLightmap skips it.
    int textures[3] = {-1, -1, -1};
    int tilingOffset = -1;
    int matrix = -1;

    LightmapParams()
    {
        IsBuiltinTexParamName("orvex_Lightmap", &textures[0]);
        IsBuiltinTexParamName("orvex_LightmapInd", &textures[1]);
        IsBuiltinTexParamName("orvex_LightmapThird", &textures[2]);
        IsBuiltinVectorParamName("orvex_LightmapST", &tilingOffset);
        IsBuiltinOtherMatrixParamName("orvex_LightmapMatrix", &matrix);
    }
};

const LightmapParams& GetLightmapParams()
{
    // The names are looked up once, on the first call, and the indices are kept for later draws.
    static const LightmapParams params;
    return params;
}

// A null reference gives 0, the value the rest of this code reads as "no texture".
TextureID TextureIDOf(const PPtr<Texture2D>& reference)
{
    const Texture2D* texture = reference;
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace

LightmapSettings::LightmapSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The IDs are not serialized, so they have to be derived again from the loaded references.
    RebuildTextureTable();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureTable();
}

void LightmapSettings::RebuildTextureTable()
{
    // Slot n owns entries 3n to 3n + 2, so slot 2 fills entries 6, 7 and 8. The IDs are a
    // snapshot: a reference that resolves differently later is not seen until the next rebuild.
    m_TextureIDs.assign(m_Lightmaps.size() * 3, 0);
    for (size_t slot = 0; slot < m_Lightmaps.size(); ++slot)
    {
        m_TextureIDs[slot * 3 + 0] = TextureIDOf(m_Lightmaps[slot].m_Lightmap);
        m_TextureIDs[slot * 3 + 1] = TextureIDOf(m_Lightmaps[slot].m_IndirectLightmap);
        m_TextureIDs[slot * 3 + 2] = TextureIDOf(m_Lightmaps[slot].m_ThirdLightmap);
    }
}

void LightmapSettings::GetLightmapTextures(int index, TextureID out[3]) const
{
    // A negative index (no lightmap) reads as past the table too.
    if (index < 0 || index >= GetTextureTableCount())
    {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    std::copy_n(m_TextureIDs.begin() + size_t(index) * 3, 3, out);
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int current = int(m_Lightmaps.size());
    const int listSize = int(lightmaps.size());
    int copied = listSize;
    // With 250 slots and a list of 10, copied becomes 4 and the list still grows to 260. Slots 254
    // to 259 stay empty, so their IDs are 0 and objects using them draw without a lightmap.
    if (current + listSize > kMaxLightmaps)
    {
        copied = kMaxLightmaps - current;
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only "
                           "%i lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                           listSize, int(kMaxLightmaps), kMaxLightmaps - current));
    }
    // The list grows by the whole list size; a list already past the limit
    // gets no copies (a negative count copies nothing).
    m_Lightmaps.resize(size_t(current) + size_t(listSize));
    for (int index = 0; index < copied; ++index)
        m_Lightmaps[size_t(current + index)] = lightmaps[size_t(index)];
    RebuildTextureTable();
}

bool LightmapSettings::SetupObjectLightmap(int index, const Vector4f& tilingOffset, bool setMatrix) const
{
    const LightmapKeywords& keywords = GetLightmapKeywords();
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    TextureID ids[3];
    GetLightmapTextures(index, ids);
    // The first texture alone decides: a slot with only an indirect or third lightmap counts as
    // having none. The built-in textures and vectors keep their previous values on this path; only
    // the keywords change.
    if (ids[0] == 0)
    {
        global.Enable(keywords.off);
        global.Enable(keywords.directionalOff);
        global.Disable(keywords.on);
        global.Disable(keywords.directionalOn);
        return false;
    }
    // The keywords are global and persist between objects, so both halves of each on/off pair are
    // set every time; otherwise the previous object's choice would stay enabled alongside this
    // one.
    global.Enable(keywords.on);
    global.Disable(keywords.off);
    // Only mode 2 turns the directional keyword on; any other value, including the default 1,
    // selects the off variant.
    if (m_LightmapsMode == 2)
    {
        global.Enable(keywords.directionalOn);
        global.Disable(keywords.directionalOff);
    }
    else
    {
        global.Enable(keywords.directionalOff);
        global.Disable(keywords.directionalOn);
    }
    // A missing second or third lightmap is bound as black rather than as ID 0.
    for (int slot = 1; slot < 3; ++slot)
        if (ids[slot] == 0)
            ids[slot] = GetBlackTextureID();

    GfxDevice* device = GetGfxDevicePtr();
    // The result tells whether the slot has a lightmap, not whether parameters were written, so it
    // is true without a device as well.
    if (device == nullptr)
        return true;
    BuiltinShaderParams& builtins = device->GetBuiltinParamValues();
    const LightmapParams& params = GetLightmapParams();
    for (int slot = 0; slot < 3; ++slot)
    {
        // Both the index and the table entry may be absent, and each texture is then skipped on
        // its own.
        Glimmer::TexEnv* env = params.textures[slot] >= 0 ? builtins.texEnvs[params.textures[slot]] : nullptr;
        if (env != nullptr)
            env->SetTextureInternal(ids[slot], kTexDim2D, nullptr, nullptr);
    }
    if (params.tilingOffset >= 0)
        builtins.vectors[params.tilingOffset] = tilingOffset;
    // Same mapping as the vector, in matrix form: x and y scale on the diagonal, z and w offset in
    // the fourth column. A tiling/offset of (0.5, 0.5, 0.25, 0) takes the coordinate (1, 1) to
    // (0.75, 0.5).
    if (setMatrix && params.matrix >= 0)
    {
        Matrix4x4f& matrix = builtins.matrices[params.matrix];
        matrix.SetIdentity();
        matrix.Get(0, 0) = tilingOffset.x;
        matrix.Get(1, 1) = tilingOffset.y;
        matrix.Get(0, 3) = tilingOffset.z;
        matrix.Get(1, 3) = tilingOffset.w;
    }
    return true;
}

Object* LightmapSettings::GetLightProbes() const
{
    // No light-probe object is ever made or loaded in the player.
    return nullptr;
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return ObjectAsClass<LightmapSettings>(GetGameManagerIfExists(ManagerContext::kLightmapSettings));
}

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetWorldMatrixAndType(matrix.GetPtr(), transformType);
}

bool GetCurrentSoftVegetation()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

// Registration ----------------------------------------------------------------------

static Object* ProduceLightmapSettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<LightmapSettings>(label, mode, __FILE__, __LINE__);
}

void LightmapSettings::RegisterClass()
{
    RegisterDerivedClass<LightmapSettings>(&ProduceLightmapSettings);
    EngineSeams& seams = GetEngineSeams();
    seams.getLightmapCount = [](Object& settings)
    {
        const LightmapSettings* lightmaps = ObjectAsClass<LightmapSettings>(&settings);
        return lightmaps != nullptr ? int(lightmaps->GetLightmaps().size()) : 0;
    };
    // Only the slot list is merged; the target keeps its own lightmaps mode and other settings. If
    // either object is of another class, nothing happens.
    seams.appendLightmaps = [](Object& current, Object& loaded)
    {
        LightmapSettings* target = ObjectAsClass<LightmapSettings>(&current);
        const LightmapSettings* source = ObjectAsClass<LightmapSettings>(&loaded);
        if (target != nullptr && source != nullptr)
            target->AppendLightmaps(source->GetLightmaps());
    };
}

void LightmapSettings::InitializeClass()
{
    // Called for its side effect: the static is built here, so the keywords exist before the first
    // object is drawn.
    GetLightmapKeywords();
}

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
