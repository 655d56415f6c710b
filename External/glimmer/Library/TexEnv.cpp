/*
 * Manages one texture slot of a material: which texture it shows, how its coordinates are
 * transformed, and the record the device receives. A setter stores the texture or a part of the
 * transform; PrepareData later combines them with the sheet's named matrix and the texture's UV
 * scale into a TexEnvData, and ApplyTexEnvData sends that to a texture unit. A TexEnv joins its
 * texture's user list through m_UserNode. The identity flag must be cleared whenever the matrix
 * may differ from identity, since the record reports it to the device.
 */
#include "External/glimmer/Library/TexEnv.h"

#include "External/glimmer/Library/BindableTexture.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace Glimmer
{
namespace
{
// Messages name this source location, whatever the file's own path.
const char kTexEnvSource[] = "External/glimmer/Library/texenv";
const int kDimensionErrorLine = 221;
const float kTransformEpsilon = 1e-6F;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) < kTransformEpsilon;
}
} // namespace

// The table is indexed by the dimension value, so its order must follow the dimension constants.
// Values outside the range give "?".
const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "?";
}

TexEnv::TexEnv() : m_UserNode(this)
{
    ResetMatrix();
}

// ResetMatrix runs first because it sets the matrix name to -1, which would wipe out the parsed
// name. A named matrix is not known to be identity, so the flag is set only when the name is
// empty.
TexEnv::TexEnv(const ParserTexEnv& parsed) : m_UserNode(this)
{
    ResetMatrix();
    FastPropertyName name;
    if (!parsed.defaultTextureName.empty())
    {
        name.Init(parsed.defaultTextureName.c_str());
        m_DefaultTextureName = name.index;
    }
    if (!parsed.matrixName.empty())
    {
        name.Init(parsed.matrixName.c_str());
        m_MatrixName = name.index;
    }
    m_IdentityMatrix = parsed.matrixName.empty();
    m_TexGen = parsed.texGen;
    m_Dimension = parsed.dimension;
    m_DeclaredDimension = parsed.dimension;
}

TexEnv::TexEnv(const TexEnv& other)
    : m_Dimension(other.m_Dimension), m_DeclaredDimension(other.m_DeclaredDimension),
      m_AssignedTextureID(other.m_AssignedTextureID), m_TextureID(other.m_TextureID), m_UserNode(this),
      m_UVScale(other.m_UVScale), m_MipBias(other.m_MipBias), m_Matrix(other.m_Matrix),
      m_MatrixName(other.m_MatrixName), m_Scale(other.m_Scale), m_Offset(other.m_Offset), m_Pivot(other.m_Pivot),
      m_Rotation(other.m_Rotation), m_IdentityMatrix(other.m_IdentityMatrix), m_TexGen(other.m_TexGen),
      m_DefaultTextureName(other.m_DefaultTextureName)
{
    // The copy gets its own node, placed in the same list as the original's, so it too is among
    // the texture's users. The cast is needed because linking in a neighbour changes the
    // original's node.
    if (other.m_UserNode.IsInList())
        m_UserNode.InsertBefore(const_cast<ListNode<TexEnv>*>(&other.m_UserNode));
}

// Passing null goes back to the default texture and leaves texelSize and the built-in vector as
// they were. Otherwise both receive the texel size in x and y and the GL width and height in z and
// w.
void TexEnv::SetTexture(BindableTexture* texture, Vector4f* texelSize, int builtinVector)
{
    if (texture == nullptr)
    {
        SetTextureInternal(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    SetTextureInternal(texture->GetTextureID(), texture->GetDimension(), texture, nullptr);
    const Vector2f texel = texture->GetTexelSize();
    const Vector4f size(texel.x, texel.y, float(texture->GetGLWidth()), float(texture->GetGLHeight()));
    if (texelSize != nullptr)
        *texelSize = size;
    BuiltinShaderParams* builtins = GetBuiltinParams();
    if (builtinVector != -1 && builtins != nullptr && builtinVector >= 0 && builtinVector < kShaderVecCount)
        builtins->vectors[builtinVector] = size;
}

void TexEnv::SetTextureInternal(TextureID id, TextureDimension dimension, BindableTexture* texture,
                                Vector4f* scaleOffset)
{
    m_AssignedTextureID = id;
    m_ScaleOffsetValue = scaleOffset;
    // An id of 0 shows the default texture, while m_AssignedTextureID still records that nothing
    // was assigned.
    m_TextureID = id != 0 ? id : GetDefaultTexture();
    m_Dimension = dimension;
    if (texture == nullptr)
        return;
    m_UVScale = texture->GetUVScale();
    m_MipBias = texture->GetMipBias();
    texture->GetTexEnvUsers().push_back(m_UserNode);
    // A mismatch is only logged; the texture stays assigned. A property declared as "any" accepts
    // every dimension.
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != dimension)
        LogMessageString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
                                GetTextureDimensionName(dimension), GetTextureDimensionName(m_DeclaredDimension)),
                         0, kTexEnvSource, kDimensionErrorLine, kLogEngineError, 0, 0);
}

// Sets a bare texture id with no texture object behind it. The node leaves the user list, so the
// former texture no longer counts this TexEnv as a user.
void TexEnv::SetTextureInfo(TextureID id, float uvScaleX, float uvScaleY)
{
    m_TextureID = id;
    m_MipBias = 0.0F;
    m_UserNode.RemoveFromList();
    m_UVScale = Vector2f(uvScaleX, uvScaleY);
    m_ScaleOffsetValue = nullptr;
}

// A built-in texture name is looked up in the device's table, another built-in name gives 0, and
// an ordinary name is looked up in the global sheet. The result is 0 whenever a step finds
// nothing.
TextureID TexEnv::GetDefaultTexture() const
{
    if (m_DefaultTextureName == -1)
        return 0;
    FastPropertyName name;
    name.index = m_DefaultTextureName;
    // Only a built-in texture name reads the device's table: another built-in
    // kind's index would run past its 14 entries.
    if (name.IsBuiltinTexEnv())
    {
        BuiltinShaderParams* builtins = GetBuiltinParams();
        const int index = name.BuiltinIndex();
        if (builtins == nullptr || index >= kShaderTexEnvCount || builtins->texEnvs[index] == nullptr)
            return 0;
        return builtins->texEnvs[index]->GetTextureID();
    }
    if (name.IsBuiltin())
        return 0;
    PropertySheet* global = GetGlobalProperties();
    TexEnv* env = global != nullptr ? global->FindTexEnv(name) : nullptr;
    return env != nullptr ? env->GetTextureID() : 0;
}

void TexEnv::ResetMatrix()
{
    m_MatrixName = -1;
    m_Matrix.SetIdentity();
    m_IdentityMatrix = true;
    m_Scale = Vector2f(1.0F, 1.0F);
    m_Offset = Vector2f(0.0F, 0.0F);
    m_Pivot = Vector2f(0.0F, 0.0F);
    m_Rotation = 0.0F;
}

// Scale, offset, pivot and rotation keep their values, so the next setter that calls RebuildMatrix
// replaces this matrix with one made from them.
void TexEnv::SetMatrix(const Matrix4x4f& matrix)
{
    m_Matrix = matrix;
    m_MatrixName = -1;
    m_IdentityMatrix = false;
}

void TexEnv::SetScale(float x, float y)
{
    SnapOrSet(m_Scale, x, y, 1.0F);
    RebuildMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    SnapOrSet(m_Offset, x, y, 0.0F);
    RebuildMatrix();
}

// Snaps only when both components are within the tolerance: a scale of (1, 2) is stored as given.
// Snapping does not set the identity flag again, so a scale changed to 2 and back to 1 still
// counts as non-identity.
void TexEnv::SnapOrSet(Vector2f& target, float x, float y, float identity)
{
    if (NearlyEqual(x, identity) && NearlyEqual(y, identity))
        target = Vector2f(identity, identity);
    else
    {
        target = Vector2f(x, y);
        m_IdentityMatrix = false;
    }
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    // The negated comparison is also true for NaN, which therefore clears the flag as well.
    if (!(std::fabs(degrees) < kTransformEpsilon))
        m_IdentityMatrix = false;
    RebuildMatrix();
}

// The flag needs no change: with scale 1 and rotation 0 the pivot cancels out of the matrix, and
// any other scale or rotation has cleared it already.
void TexEnv::SetPivot(float x, float y)
{
    m_Pivot = Vector2f(x, y);
    RebuildMatrix();
}

// Index 0 and 1 are the scale, 2 and 3 the offset, 4 and 5 the pivot, and 6 the rotation in
// degrees; other indices are ignored. The flag is cleared whatever the value, even for a scale of
// 1.
void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    float* const fields[7] = {&m_Scale.x, &m_Scale.y, &m_Offset.x, &m_Offset.y, &m_Pivot.x, &m_Pivot.y, &m_Rotation};
    if (index < 0 || index > 6)
        return;
    *fields[index] = value;
    m_IdentityMatrix = false;
    if (m_Rotation != 0.0F)
    {
        RebuildMatrix();
        return;
    }
    m_Matrix[0] = m_Scale.x;
    m_Matrix[5] = m_Scale.y;
    m_Matrix[12] = m_Offset.x;
    m_Matrix[13] = m_Offset.y;
}

// Overwrites all 16 elements but not m_MatrixName, so a named matrix still takes precedence in
// GetMatrix.
void TexEnv::RebuildMatrix()
{
    float c = 1.0F;
    float s = 0.0F;
    if (m_Rotation != 0.0F)
    {
        // Degrees to radians: 90 gives about 1.5708.
        const float angle = m_Rotation / 360.0F * 2.0F * 3.1415927F;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    const float sx = m_Scale.x;
    const float sy = m_Scale.y;
    const float px = m_Pivot.x;
    const float py = m_Pivot.y;
    for (int i = 0; i < 16; ++i)
        m_Matrix[i] = 0.0F;
    // u' = c*sx*u + s*sy*v + tx, v' = -s*sx*u + c*sy*v + ty (column-major).
    m_Matrix[0] = c * sx;
    m_Matrix[1] = -s * sx;
    m_Matrix[4] = s * sy;
    m_Matrix[5] = c * sy;
    m_Matrix[10] = 1.0F;
    // The translation keeps the pivot in place when the offset is 0. With scale 1, rotation 90 and
    // pivot (0.5, 0.5), c is 0 and s is 1, so the translation is (0, 1), giving u' = v and v' = 1
    // - u; (0.5, 0.5) maps to itself.
    m_Matrix[12] = px + m_Offset.x - px * c * sx - s * sy * py;
    m_Matrix[13] = py + m_Offset.y + px * s * sx - py * c * sy;
    m_Matrix[15] = 1.0F;
}

Matrix4x4f TexEnv::GetMatrix(const PropertySheet* sheet) const
{
    if (m_MatrixName == -1)
        return m_Matrix;
    FastPropertyName name;
    name.index = m_MatrixName;
    return PropertySheet::GetMatrix(sheet, name);
}

// Fills the record for the device. It can change this object: a missing texture is replaced by the
// built-in default and the id is kept, so the next call does not ask again.
void TexEnv::PrepareData(int nameID, const PropertySheet* sheet, TexEnvData& data)
{
    // The whole record is cleared, including any padding between its fields.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    if (m_TextureID == 0)
    {
        // Declared dimension 0 would read the table before its start: take
        // the 2D default, the dimension the record gets.
        const int dimension = m_DeclaredDimension == kTexDimNone ? kTexDim2D : m_DeclaredDimension;
        TextureID (*defaultID)(int) = GetGlimmerSeams().getBuiltinDefaultTextureID;
        m_TextureID = defaultID != nullptr ? defaultID(dimension) : 0;
        if (m_Dimension == kTexDimNone || m_Dimension == kTexDimAny)
            m_Dimension = kTexDim2D;
    }
    data.textureID = m_TextureID;
    data.nameID = nameID;
    data.mipBias = m_MipBias;
    // The dimension takes the low four bits and the texgen mode the high four: dimension 2 with
    // texgen 3 gives 0x32.
    data.dimensionAndTexGen = UInt8((m_Dimension & 0x0F) | ((m_TexGen & 0x0F) << 4));
    data.matrix = GetMatrix(sheet);
    // A named matrix counts as non-identity whatever it holds, since its value can change with the
    // sheet.
    bool identity = m_IdentityMatrix && m_MatrixName == -1;
    if (m_UVScale.x != 1.0F || m_UVScale.y != 1.0F)
    {
        // Each step of 4 is one column, so this scales the u and v rows, translation included.
        // With a UV scale of 0.5, u' = 2u + 0.25 becomes u + 0.125. Only the record's copy
        // changes, so repeated calls do not accumulate the scale.
        for (int i = 0; i < 16; i += 4)
        {
            data.matrix[i] *= m_UVScale.x;
            data.matrix[i + 1] *= m_UVScale.y;
        }
        identity = false;
    }
    data.flags = identity ? 1 : 0;
}

void TexEnv::SetUVScaleFromTexture(float x, float y)
{
    m_UVScale = Vector2f(x, y);
    // The linked vector, if there is one, gets the combined scale: a scale of 2 with a UV scale of
    // 0.5 writes 1.
    if (m_ScaleOffsetValue != nullptr)
        *m_ScaleOffsetValue = Vector4f(m_Scale.x * x, m_Scale.y * y, m_Offset.x, m_Offset.y);
    MarkOwnerDirty();
}

void TexEnv::SetBiasFromTexture(float bias)
{
    m_MipBias = bias;
    MarkOwnerDirty();
}

// Without a sheet or an owner there is nobody to notify, and the call does nothing.
void TexEnv::MarkOwnerDirty()
{
    if (m_Sheet != nullptr && m_Sheet->GetOwner() != nullptr)
        m_Sheet->GetOwner()->SetPropertiesDirty();
}

TexEnv* TextureBinding::GetTexEnv(const TextureBinding& binding, const PropertySheet* sheet)
{
    FastPropertyName name;
    name.index = binding.texEnvName;
    TexEnv* env = PropertySheet::GetTexEnv(sheet, name, kTexDimAny);
    // The matrix name is written into the TexEnv that was found and stays there after the call. A
    // binding without a matrix name leaves the TexEnv unchanged.
    if (env != nullptr && binding.matrixName != -1)
    {
        env->SetMatrixName(binding.matrixName);
        env->ClearIdentityFlag();
    }
    return env;
}
} // namespace Glimmer

void ApplyTexEnvData(int unit, const Glimmer::TexEnvData& data)
{
    GfxDevice& device = GetRealGfxDevice();
    device.SetTexture(unit, data.textureID, data.GetDimension());
    // The transform is set only for units 0 to 7; texture and bias are passed on for any unit.
    if (unit >= 0 && unit < 8)
        device.SetTextureTransform(unit, data.GetDimension(), data.GetTexGen(), data.IsIdentity(),
                                   data.matrix.GetPtr());
    device.SetTextureBias(unit, data.mipBias);
}

// Only 3D and cube textures depend on the device's capabilities; every other value gives true,
// including ones that name no dimension.
bool IsTextureDimensionSupported(int dimension)
{
    if (dimension == kTexDim3D)
        return GetGraphicsCaps().has3DTextures;
    if (dimension == kTexDimCUBE)
        return GetGraphicsCaps().hasCubeMaps;
    return true;
}
