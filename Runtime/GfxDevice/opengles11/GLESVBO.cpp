#include "Runtime/GfxDevice/opengles11/GLESVBO.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/HelpersGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>
#include <new>

using gles1::TextureUnitLimit;

namespace
{
// Components and GL type of each ShaderChannel.
struct ChannelFormat
{
    int components;
    uint32_t type;
};
const ChannelFormat kChannelFormats[kShaderChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
};

UInt32 gEnabledArrays = 0;

UInt32 ComponentBit(int component)
{
    return 1u << component;
}

void SetArray(int component, bool enable, const ChannelFormat& format, int stride, const void* pointer)
{
    const GlesApi& gl = GetGlesApi();
    uint32_t array = GL_VERTEX_ARRAY;
    if (component == kVertexCompColor)
        array = GL_COLOR_ARRAY;
    else if (component == kVertexCompNormal)
        array = GL_NORMAL_ARRAY;
    else if (component >= kVertexCompTexCoord0)
    {
        array = GL_TEXTURE_COORD_ARRAY;
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(component - kVertexCompTexCoord0));
    }
    const bool enabled = (gEnabledArrays & ComponentBit(component)) != 0;
    if (!enable)
    {
        if (enabled)
            gl.DisableClientState(array);
        return;
    }
    if (!enabled)
        gl.EnableClientState(array);
    switch (array)
    {
    case GL_VERTEX_ARRAY:
        gl.VertexPointer(format.components, format.type, stride, pointer);
        break;
    case GL_COLOR_ARRAY:
        gl.ColorPointer(format.components, format.type, stride, pointer);
        break;
    case GL_NORMAL_ARRAY:
        gl.NormalPointer(format.type, stride, pointer);
        break;
    default:
        gl.TexCoordPointer(format.components, format.type, stride, pointer);
        break;
    }
}
} // namespace

void SetupVertexArraysGLES(const ChannelBinding& binding, const ChannelPointersGLES& pointers, int stride,
                           UInt32 suppressedChannels)
{
    UInt32 target = binding.GetTargetMap();
    static const struct
    {
        int channel;
        int component;
    } kSuppressions[] = {
        {kShaderChannelVertex, kVertexCompVertex},       {kShaderChannelColor, kVertexCompColor},
        {kShaderChannelNormal, kVertexCompNormal},       {kShaderChannelTexCoord0, kVertexCompTexCoord0},
        {kShaderChannelTexCoord1, kVertexCompTexCoord1},
    };
    for (const auto& suppression : kSuppressions)
        if (suppressedChannels & (1u << suppression.channel))
            target &= ~ComponentBit(suppression.component);

    const int lastCoordinate = TextureUnitLimit() > 2 ? 8 : 2;
    int components[3 + 8] = {kVertexCompVertex, kVertexCompColor, kVertexCompNormal};
    int count = 3;
    for (int unit = 0; unit < lastCoordinate; ++unit)
        components[count++] = kVertexCompTexCoord0 + unit;
    for (int i = 0; i < count; ++i)
    {
        const int component = components[i];
        const bool wanted = (target & ComponentBit(component)) != 0;
        if (!wanted && (gEnabledArrays & ComponentBit(component)) == 0)
            continue;
        const int channel = wanted ? binding.GetSourceForTarget(VertexComponent(component)) : -1;
        if (wanted && (channel < 0 || channel >= kShaderChannelCount))
        {
            target &= ~ComponentBit(component);
            if ((gEnabledArrays & ComponentBit(component)) == 0)
                continue;
            SetArray(component, false, kChannelFormats[0], stride, nullptr);
            continue;
        }
        SetArray(component, wanted, kChannelFormats[wanted ? channel : 0], stride,
                 wanted ? pointers.channels[channel] : nullptr);
    }
    gEnabledArrays = target;

    // Texture-coordinate generation: positions or normals as coordinates.
    const GfxDevice& device = GetRealGfxDevice();
    const UInt32 sources = binding.GetSourceMap();
    const GlesApi& gl = GetGlesApi();
    const int units = TextureUnitLimit();
    auto feed = [&](int channel, bool (GfxDevice::*needs)(int) const)
    {
        for (int unit = 0; unit < units; ++unit)
        {
            if (!(device.*needs)(unit))
                continue;
            gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.TexCoordPointer(3, GL_FLOAT, stride, pointers.channels[channel]);
            gEnabledArrays |= ComponentBit(kVertexCompTexCoord0 + unit);
        }
    };
    if (device.IsPositionRequiredForTexGenAny() && (sources & (1u << kShaderChannelVertex)))
        feed(kShaderChannelVertex, &GfxDevice::IsPositionRequiredForTexGen);
    if (device.IsNormalRequiredForTexGenAny() && (sources & (1u << kShaderChannelNormal)))
        feed(kShaderChannelNormal, &GfxDevice::IsNormalRequiredForTexGen);
}

void ResetVertexArraysGLES()
{
    const GlesApi& gl = GetGlesApi();
    if (GetGraphicsCaps().gles1.hasVertexArrayObject && gl.BindVertexArray != nullptr)
        gl.BindVertexArray(0);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    const int units = TextureUnitLimit();
    for (int unit = 0; unit < units; ++unit)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gEnabledArrays = 0;
}

UInt32 GetEnabledArraysGLES()
{
    return gEnabledArrays;
}

void ClearVAOCacheGLES(VAOCacheGLES& cache)
{
    const GlesApi& gl = GetGlesApi();
    if (!GetGraphicsCaps().gles1.hasVertexArrayObject || gl.BindVertexArray == nullptr)
        return;
    gl.BindVertexArray(0);
    for (const auto& entry : cache)
        gl.DeleteVertexArrays(1, &entry.second);
    cache.clear();
}

void DrawIndexedGLES(uint32_t buffer, const ChannelPointersGLES& pointers, int stride, const ChannelBinding& binding,
                     const void* indices, UInt32 indexCount, bool strip, UInt32 triangleCount, UInt32 vertexCount,
                     UInt32 suppressedChannels, VAOCacheGLES* cache)
{
    const GlesApi& gl = GetGlesApi();
    GfxDevice& device = GetRealGfxDevice();
    const UInt32 savedArrays = gEnabledArrays;
    uint32_t vao = 0;
    bool setUp = true;
    const bool vaoPossible = GetGraphicsCaps().gles1.hasVertexArrayObject && gl.BindVertexArray != nullptr &&
                             cache != nullptr && buffer != 0;
    if (vaoPossible)
    {
        if (!device.IsPositionRequiredForTexGenAny() && !device.IsNormalRequiredForTexGenAny())
        {
            const UInt32 key = binding.GetSourceMap();
            auto found = cache->find(key);
            if (found != cache->end())
            {
                vao = found->second;
                gl.BindVertexArray(vao);
                setUp = false;
            }
            else
            {
                gl.BindVertexArray(0);
                gl.GenVertexArrays(1, &vao);
                // A name of 0 is no VAO: the arrays are set up as without
                // one and nothing is cached.
                if (vao != 0)
                {
                    cache->emplace(key, vao);
                    gEnabledArrays = 0;
                    gl.BindVertexArray(vao);
                }
            }
        }
        else
            gl.BindVertexArray(0);
    }
    if (setUp)
    {
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        SetupVertexArraysGLES(binding, pointers, stride, suppressedChannels);
    }
    device.BeforeDrawCall(false);
    const UInt64 start = GetGfxTicks();
    gl.DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<int>(indexCount), GL_UNSIGNED_SHORT, indices);
    device.GetFrameStats().AddDrawCall(static_cast<int>(triangleCount), static_cast<int>(vertexCount),
                                       static_cast<int>(strip ? indexCount - 2 : indexCount / 3), strip,
                                       GetGfxTicks() - start);
    if (vao != 0)
    {
        gl.BindVertexArray(0);
        gEnabledArrays = savedArrays;
    }
}

void GLESVBO::AlignedFree::operator()(UInt8* memory) const
{
    ::operator delete[](memory, std::align_val_t(32));
}

GLESVBO::GLESVBO() = default;

GLESVBO::~GLESVBO()
{
    UnloadSourceVertices();
}

void GLESVBO::SetChannelPointers(const UInt8* base)
{
    size_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (m_ChannelMask & (1u << channel))
        {
            m_Channels.channels[channel] = base + offset;
            offset += static_cast<size_t>(GetVertexChannelSize(channel));
        }
        else
            m_Channels.channels[channel] = nullptr;
    }
}

void GLESVBO::UpdateVertexData(const VertexBufferData& data)
{
    const GlesApi& gl = GetGlesApi();
    const int size = static_cast<int>(ComputeVertexDataSize(data));
    if (size != m_VertexDataSize || m_CpuCopy == nullptr)
    {
        m_CpuCopy.reset(size > 0
                            ? static_cast<UInt8*>(::operator new[](static_cast<size_t>(size), std::align_val_t(32)))
                            : nullptr);
        m_VertexDataSize = size;
    }
    m_ChannelMask = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel].data != nullptr)
            m_ChannelMask |= 1u << channel;
    m_Stride = m_CpuCopy != nullptr ? PackVertexData(data, m_CpuCopy.get()) : GetVertexStride(data);
    SetChannelPointers(m_StreamMode == 1 ? m_CpuCopy.get() : nullptr);
    bool upload = m_VertexBuffer != 0;
    if (!upload && m_StreamMode != 1)
    {
        gl.GenBuffers(1, &m_VertexBuffer);
        upload = m_VertexBuffer != 0;
        if (upload)
            SetChannelPointers(nullptr);
        else
            SetChannelPointers(m_CpuCopy.get());
    }
    if (upload)
    {
        // A buffer with a GL name draws from offsets, also in stream mode 1.
        SetChannelPointers(nullptr);
        gl.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, size, m_CpuCopy.get(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
        ++stats.vertexBufferUploads;
        stats.vertexBufferUploadBytes += size;
    }
    ClearVAOCacheGLES(m_VAOCache);
}

void GLESVBO::UpdateIndexData(const IndexBufferData& data)
{
    m_Indices = data;
}

void GLESVBO::DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                      UInt32 triangleCount, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    if (m_Indices.indices == nullptr)
        return;
    DrawIndexedGLES(m_VertexBuffer, m_Channels, m_Stride, binding,
                    static_cast<const UInt8*>(m_Indices.indices) + firstIndexByte, indexCount, strip, triangleCount,
                    vertexCount, missingChannels, &m_VAOCache);
}

void GLESVBO::DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                                UInt32 triangleCount, UInt32, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    DrawIndexedGLES(m_VertexBuffer, m_Channels, m_Stride, binding, indices, indexCount, strip, triangleCount,
                    vertexCount, missingChannels, &m_VAOCache);
}

void GLESVBO::Recreate()
{
    if (m_StreamMode != 1)
    {
        const GlesApi& gl = GetGlesApi();
        gl.GenBuffers(1, &m_VertexBuffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
        gl.BufferData(GL_ARRAY_BUFFER, m_VertexDataSize, m_CpuCopy.get(), GL_STATIC_DRAW);
        GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
        ++stats.vertexBufferUploads;
        stats.vertexBufferUploadBytes += m_VertexDataSize;
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ClearVAOCacheGLES(m_VAOCache);
}

bool GLESVBO::MapVertexStream(VertexBufferData& outData)
{
    GetGlesApi().BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffer);
    outData = VertexBufferData();
    size_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) == 0)
            continue;
        outData.channels[channel].data = m_CpuCopy.get() + offset;
        outData.channels[channel].stride = m_Stride;
        offset += static_cast<size_t>(GetVertexChannelSize(channel));
    }
    outData.vertexSize = m_Stride;
    outData.vertexCount = m_Stride > 0 ? m_VertexDataSize / m_Stride : 0;
    m_IsStreamMapped = true;
    return true;
}

void GLESVBO::UnmapVertexStream()
{
    const GlesApi& gl = GetGlesApi();
    m_IsStreamMapped = false;
    if (m_VertexBuffer != 0)
        gl.BufferData(GL_ARRAY_BUFFER, m_VertexDataSize, m_CpuCopy.get(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLESVBO::IsUsingStaticBuffer() const
{
    if (m_VertexBuffer != 0)
        return false;
    return m_StreamMode != 1;
}

int GLESVBO::GetVertexDataSize() const
{
    return m_VertexDataSize;
}

void GLESVBO::UnloadSourceVertices()
{
    if (m_VertexBuffer != 0)
        GetGlesApi().DeleteBuffers(1, &m_VertexBuffer);
    m_VertexBuffer = 0;
    m_CpuCopy.reset();
    ClearVAOCacheGLES(m_VAOCache);
}
