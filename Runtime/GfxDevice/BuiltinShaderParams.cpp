/*
 * Translates built-in shader parameter names to indices and back, and sets up the object that
 * holds the parameters' values. Constant tables answer index to name directly. Name to index goes
 * through sorted lists made from those tables plus aliases, built on the first lookup or earlier
 * by InitializeBuiltinShaderParamNames, and searched by bisection. CleanupBuiltinShaderParamNames
 * drops the lists, and a later lookup builds them again. The texture environments in a
 * BuiltinShaderParams come from one device seam and go back through another.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "Runtime/GfxDevice/GfxDeviceSeams.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <vector>

namespace
{
// A name's position is its index, so "_Object2World" is 2, and the order must agree with the
// enumeration that sizes the table. A missing name would leave a null at the end, which the strcmp
// in MakeList cannot take.
const char* const kMatrixNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "glstate_matrix_projection",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
    "_glesNormalMatrix",
};

// The alias table further down refers to these positions by plain number. Inserting a name near
// the top would shift them: "orvex_LightAtten0" stands at 12, the number its alias
// "glstate_light0_attenuation" holds.
const char* const kVectorNames[kShaderVecCount] = {
    "orvex_LightColor0",
    "orvex_LightColor1",
    "orvex_LightColor2",
    "orvex_LightColor3",
    "orvex_LightPosition0",
    "orvex_LightPosition1",
    "orvex_LightPosition2",
    "orvex_LightPosition3",
    "glstate_light0_spotDirection",
    "glstate_light1_spotDirection",
    "glstate_light2_spotDirection",
    "glstate_light3_spotDirection",
    "orvex_LightAtten0",
    "orvex_LightAtten1",
    "orvex_LightAtten2",
    "orvex_LightAtten3",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "_LightPositionRange",
    "orvex_Ambient",
    "orvex_LightmapFade",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "orvex_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "orvex_ShadowSplitSpheres0",
    "orvex_ShadowSplitSpheres1",
    "orvex_ShadowSplitSpheres2",
    "orvex_ShadowSplitSpheres3",
    "orvex_ShadowSplitSqRadii",
    "orvex_ShadowFadeCenterAndType",
    "orvex_Scale",
    "orvex_SHAr",
    "orvex_SHAg",
    "orvex_SHAb",
    "orvex_SHBr",
    "orvex_SHBg",
    "orvex_SHBb",
    "orvex_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "orvex_4LightPosX0",
    "orvex_4LightPosY0",
    "orvex_4LightPosZ0",
    "orvex_4LightAtten0",
    "orvex_LightmapST",
    "orvex_FogStart",
    "orvex_FogEnd",
    "orvex_FogDensity",
    "orvex_FogColor",
    "orvex_ColorSpaceGrey",
    "orvex_NPOTScale",
    "white_TexelSize",
    "black_TexelSize",
    "red_TexelSize",
    "gray_TexelSize",
    "grey_TexelSize",
    "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize",
    "bump_TexelSize",
    "lightmap_TexelSize",
    "orvex_Lightmap_TexelSize",
    "orvex_LightmapInd_TexelSize",
    "orvex_LightmapThird_TexelSize",
    "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize",
    "orvex_RandomRotation16_TexelSize",
    "_glesFFColor",
    "_glesTextureEnvColor0",
    "_glesTextureEnvColor1",
    "_glesTextureEnvColor2",
    "_glesTextureEnvColor3",
    "_glesTextureEnvColor4",
    "_glesTextureEnvColor5",
    "_glesTextureEnvColor6",
    "_glesTextureEnvColor7",
    "_glesFrontMaterial.emission",
    "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular",
    "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference",
    "_glesFogColor",
    "_glesFogParams",
};

// Indices run along each row: "_World2Shadow" is 2, "_World2Shadow2" is 4 and "_LightMatrix0" is
// 11.
const char* const kOtherMatrixNames[kShaderMatCount] = {
    "_WorldToCamera",     "_CameraToWorld", "_World2Shadow",         "_World2Shadow1",
    "_World2Shadow2",     "_World2Shadow3", "orvex_LightmapMatrix",  "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
};

// Spelling variants are entries of their own here, not aliases: "gray" is 3 and "grey" is 4.
const char* const kTexNames[kShaderTexEnvCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "lightmap",
    "orvex_Lightmap",
    "orvex_LightmapInd",
    "orvex_LightmapThird",
    "_DitherMaskLOD",
    "orvex_RandomRotation16",
};

struct NameIndex
{
    // Borrowed from the string literals in the tables, so entries can be copied, sorted and
    // dropped without freeing anything.
    const char* name;
    int index;
};

// Aliases work in one direction. "glstate_light0_diffuse" is found as 0, but asking for the name
// of 0 returns "orvex_LightColor0".
const NameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},      {"glstate_light1_diffuse", 1},      {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},      {"glstate_light0_position", 4},     {"glstate_light1_position", 5},
    {"glstate_light2_position", 6},     {"glstate_light3_position", 7},     {"glstate_light0_attenuation", 12},
    {"glstate_light1_attenuation", 13}, {"glstate_light2_attenuation", 14}, {"glstate_light3_attenuation", 15},
};

// Two spellings may share an index: with and without the trailing 0, the name leads to entry 2,
// "_World2Shadow".
const NameIndex kOtherMatrixAliases[] = {
    {"orvex_World2Shadow", 2},  {"orvex_World2Shadow0", 2}, {"orvex_World2Shadow1", 3},
    {"orvex_World2Shadow2", 4}, {"orvex_World2Shadow3", 5},
};

// One lookup list: (name, index) pairs, table order then aliases, sorted by
// name bytewise so that a binary search finds aliases too. No name occurs
// twice, so the search answers as a scan for the first match would.
typedef std::vector<NameIndex> NameList;

struct BuiltinNameLists
{
    NameList matrices;
    NameList vectors;
    NameList otherMatrices;
    NameList textures;
    bool built = false;
};

// Filled and emptied without a lock, so the first lookup and the cleanup must not overlap with
// lookups on another thread.
BuiltinNameLists gLists;

// N is deduced from the table, so the list always covers all of it. A null alias pointer is fine
// with a count of 0, as the inserted range is then empty.
template <size_t N> NameList MakeList(const char* const (&names)[N], const NameIndex* aliases, size_t aliasCount)
{
    NameList list;
    list.reserve(N + aliasCount);
    for (size_t i = 0; i < N; ++i)
        list.push_back({names[i], int(i)});
    list.insert(list.end(), aliases, aliases + aliasCount);
    std::sort(list.begin(), list.end(),
              [](const NameIndex& a, const NameIndex& b) { return strcmp(a.name, b.name) < 0; });
    return list;
}

bool FindInList(const NameList& list, const char* name, int* outIndex)
{
    if (name == nullptr)
        return false;
    // The search yields the first entry not below the key, which need not be a match, hence the
    // comparison after it. Looking up "_Light" among the vectors lands on "_LightColor0" and is
    // rejected. On failure outIndex is left untouched.
    NameList::const_iterator found =
        std::lower_bound(list.begin(), list.end(), name,
                         [](const NameIndex& entry, const char* key) { return strcmp(entry.name, key) < 0; });
    if (found == list.end() || strcmp(found->name, name) != 0)
        return false;
    if (outIndex != nullptr)
        *outIndex = found->index;
    return true;
}

const BuiltinNameLists& GetLists()
{
    InitializeBuiltinShaderParamNames();
    return gLists;
}

template <size_t N> const char* NameAt(const char* const (&names)[N], int index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    // Out-of-range indices give null.
    return index >= 0 && size_t(index) < N ? names[index] : nullptr;
}
} // namespace

BuiltinShaderParams::BuiltinShaderParams()
{
    // Matrices start as all zeros, not identity, so one that is used before being set maps every
    // point to zero.
    for (Matrix4x4f& matrix : matrices)
        for (int i = 0; i < 16; ++i)
            matrix[i] = 0.0F;
    // Only x is written; the other components keep what the vector type's own initialisation gave
    // them.
    for (int light = 0; light < 4; ++light)
        vectors[kShaderVecLightPosition0 + light].x = 1.0F;
    // Without the seam no environments are made. The destructor skips null entries, so create may
    // also return null.
    Glimmer::TexEnv* (*create)() = GetGfxDeviceSeams().createTexEnv;
    if (create != nullptr)
        for (Glimmer::TexEnv*& env : texEnvs)
            env = create();
}

BuiltinShaderParams::~BuiltinShaderParams()
{
    // Looked up again at destruction rather than remembered, so the seam installed by then must be
    // able to release what the constructor's seam created.
    void (*destroy)(Glimmer::TexEnv*) = GetGfxDeviceSeams().destroyTexEnv;
    if (destroy == nullptr)
        return;
    for (Glimmer::TexEnv* env : texEnvs)
        if (env != nullptr)
            destroy(env);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}

const char* GetBuiltinOtherMatrixParamName(int index)
{
    return NameAt(kOtherMatrixNames, index);
}

const char* GetBuiltinTexParamName(int index)
{
    return NameAt(kTexNames, index);
}

bool IsBuiltinMatrixParamName(const char* name, int* outIndex)
{
    return FindInList(GetLists().matrices, name, outIndex);
}

bool IsBuiltinVectorParamName(const char* name, int* outIndex)
{
    return FindInList(GetLists().vectors, name, outIndex);
}

bool IsBuiltinOtherMatrixParamName(const char* name, int* outIndex)
{
    return FindInList(GetLists().otherMatrices, name, outIndex);
}

bool IsBuiltinTexParamName(const char* name, int* outIndex)
{
    return FindInList(GetLists().textures, name, outIndex);
}

void InitializeBuiltinShaderParamNames()
{
    // Makes repeated calls cheap, which matters because each name lookup comes through here.
    if (gLists.built)
        return;
    gLists.matrices = MakeList(kMatrixNames, nullptr, 0);
    gLists.vectors = MakeList(kVectorNames, kVectorAliases, std::size(kVectorAliases));
    gLists.otherMatrices = MakeList(kOtherMatrixNames, kOtherMatrixAliases, std::size(kOtherMatrixAliases));
    gLists.textures = MakeList(kTexNames, nullptr, 0);
    // Set last: if an allocation throws part-way, the flag stays false and the next call builds
    // all four lists afresh.
    gLists.built = true;
}

void CleanupBuiltinShaderParamNames()
{
    // Replacing the whole struct also resets the built flag, which is what lets a later lookup
    // rebuild. Names already handed out stay valid, as they point into the constant tables.
    gLists = BuiltinNameLists();
}
