#pragma once

#include "External/glimmer/Library/ShaderValues.h"
#include "External/glimmer/Library/TexEnvData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>

namespace Glimmer
{
class BindableTexture;
class PropertySheet;

// Texture-coordinate generation of a texture property.
enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

// The parsed default of a texture property.
struct ParserTexEnv
{
    // Empty: the environment uses its own matrix.
    std::string matrixName;
    // The texture used while none is assigned (a built-in texture's name, or
    // a global texture property).
    std::string defaultTextureName;
    int dimension = kTexDimAny;
    int texGen = kTexGenDisabled;
};

// The runtime value of one texture property: the bound texture and its
// dimension, the texture-coordinate transform (built from tiling, offset,
// pivot and rotation, or read from a matrix property), texgen and mip bias.
// Owned by a property sheet, or by the device for a built-in texture; while a
// texture is bound it sits in that texture's user list.
class TexEnv
{
public:
    // No texture, declared dimension any, identity matrix.
    TexEnv();
    explicit TexEnv(const ParserTexEnv& parsed);
    // Every field but the owner sheet and the scale-offset link; a copy of a
    // listed environment joins the same user list just before its source.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv() = default;

    // Binds texture (null: identifier 0, dimension 0, nothing else). When
    // texelSize is given it receives (1/w, 1/h, w, h); builtinVector (not -1)
    // receives the same in the device's built-in vectors.
    void SetTexture(BindableTexture* texture, Vector4f* texelSize = nullptr, int builtinVector = -1);
    // The core of SetTexture; scaleOffset becomes the scale-offset link.
    void SetTextureInternal(TextureID id, TextureDimension dimension, BindableTexture* texture, Vector4f* scaleOffset);
    // Binds a bare texture identifier (immediate-mode drawing): leaves any
    // user list, bias 0, no scale-offset link.
    void SetTextureInfo(TextureID id, float uvScaleX, float uvScaleY);
    void SetTexGen(int mode) { m_TexGen = mode; }

    void ResetMatrix();
    // Own matrix, no matrix property; no rebuild.
    void SetMatrix(const Matrix4x4f& matrix);
    // Each snaps to exactly (1, 1) / (0, 0) within 1e-6 (leaving the identity
    // flag), else clears the identity flag; then the matrix is rebuilt.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    // Clears the identity flag unless below 1e-6 in magnitude; rebuilds.
    void SetRotation(float degrees);
    void SetPivot(float x, float y);
    // 0 to 6: scale x, y, offset x, y, pivot x, y, rotation. Without rotation
    // only matrix elements 0, 5, 12 and 13 are written.
    void SetScaleOffsetComponent(int index, float value);
    void SetMatrixName(int nameID) { m_MatrixName = nameID; }
    void ClearIdentityFlag() { m_IdentityMatrix = false; }
    void RebuildMatrix();

    // The own matrix, or PropertySheet::GetMatrix of the matrix property.
    Matrix4x4f GetMatrix(const PropertySheet* sheet) const;
    void PrepareData(int nameID, const PropertySheet* sheet, TexEnvData& data);

    // Texture change notifications: the texture's new UV scale (rewrites the
    // "_ST" link) or mip bias; each marks the owner's material dirty.
    void SetUVScaleFromTexture(float x, float y);
    void SetBiasFromTexture(float bias);
    void MarkOwnerDirty();

    void SetOwnerSheet(PropertySheet* sheet) { m_Sheet = sheet; }
    PropertySheet* GetOwnerSheet() const { return m_Sheet; }
    void SetScaleOffsetValue(Vector4f* value) { m_ScaleOffsetValue = value; }
    Vector4f* GetScaleOffsetValue() const { return m_ScaleOffsetValue; }
    // Leaves the bound texture's user list.
    void Unlink() { m_UserNode.RemoveFromList(); }
    bool IsLinked() const { return m_UserNode.IsInList(); }
    ListNode<TexEnv>& GetUserNode() { return m_UserNode; }

    TextureDimension GetTexDim() const { return TextureDimension(m_Dimension); }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    TextureID GetAssignedTextureID() const { return m_AssignedTextureID; }
    TextureID GetTextureID() const { return m_TextureID; }
    int GetTexGen() const { return m_TexGen; }
    int GetDefaultTextureName() const { return m_DefaultTextureName; }
    void SetDefaultTextureName(int nameID) { m_DefaultTextureName = nameID; }
    int GetMatrixName() const { return m_MatrixName; }
    const Matrix4x4f& GetOwnMatrix() const { return m_Matrix; }
    bool IsIdentity() const { return m_IdentityMatrix; }
    Vector2f GetUVScale() const { return m_UVScale; }
    Vector2f GetScale() const { return m_Scale; }
    Vector2f GetOffset() const { return m_Offset; }
    Vector2f GetPivot() const { return m_Pivot; }
    float GetRotation() const { return m_Rotation; }
    float GetMipBias() const { return m_MipBias; }

private:
    // The texture in use while none is assigned: the built-in texture
    // environment's for a built-in texture name, else the global sheet's.
    TextureID GetDefaultTexture() const;
    // Exactly (identity, identity) within 1e-6 of it, else (x, y) and the
    // identity flag cleared.
    void SnapOrSet(Vector2f& target, float x, float y, float identity);

    int m_Dimension = kTexDimNone;
    int m_DeclaredDimension = kTexDimAny;
    TextureID m_AssignedTextureID = 0;
    TextureID m_TextureID = 0;
    ListNode<TexEnv> m_UserNode;
    PropertySheet* m_Sheet = nullptr;
    Vector4f* m_ScaleOffsetValue = nullptr;
    Vector2f m_UVScale{1.0F, 1.0F};
    float m_MipBias = 0.0F;
    Matrix4x4f m_Matrix;
    int m_MatrixName = -1;
    Vector2f m_Scale{1.0F, 1.0F};
    Vector2f m_Offset{0.0F, 0.0F};
    Vector2f m_Pivot{0.0F, 0.0F};
    float m_Rotation = 0.0F;
    bool m_IdentityMatrix = true;
    int m_TexGen = kTexGenDisabled;
    int m_DefaultTextureName = -1;
};

// One fixed-function texture stage of a pass.
struct TextureBinding
{
    int texEnvName = -1;
    int matrixName = -1;
    UInt32 combColor = 0x01010000;
    UInt32 combAlpha = 0x01050004;
    VectorVal constantColor;
    bool hasConstantColor = false;

    TextureBinding() { constantColor.SetLiteral(0.0F, 0.0F, 0.0F, 0.0F); }

    // The environment of the stage's texture property in sheet (any
    // dimension). A stage that names a matrix property writes that name into
    // the environment and clears its identity flag, so the environment reads
    // its matrix from the property from then on.
    static TexEnv* GetTexEnv(const TextureBinding& binding, const PropertySheet* sheet);
};

// Dimension names used in messages: "NONE", "1D", "2D", "3D", "cubemap",
// "any"; "?" outside 0 to 5.
const char* GetTextureDimensionName(int dimension);
} // namespace Glimmer

// 3 needs 3D-texture support and 4 cube maps; every other dimension is
// supported.
bool IsTextureDimensionSupported(int dimension);
