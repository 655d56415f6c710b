#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/LinkedList.h"

namespace Glimmer
{
class TexEnv;

// What a texture environment reads of the texture bound to it. The texture
// classes implement it; the environments that show a texture sit in its user
// list, so that a change of its UV scale or mip bias reaches them
// (TexEnv::SetUVScaleFromTexture, TexEnv::SetBiasFromTexture).
class BindableTexture
{
public:
    virtual ~BindableTexture() = default;

    virtual TextureID GetTextureID() const = 0;
    virtual TextureDimension GetDimension() const = 0;
    // Below 1 for a texture padded to a power of two, else (1, 1).
    virtual Vector2f GetUVScale() const = 0;
    // 1 / width and 1 / height of the uploaded texture.
    virtual Vector2f GetTexelSize() const = 0;
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;
    virtual float GetMipBias() const = 0;

    List<ListNode<TexEnv>>& GetTexEnvUsers() { return m_TexEnvUsers; }

private:
    List<ListNode<TexEnv>> m_TexEnvUsers;
};
} // namespace Glimmer
