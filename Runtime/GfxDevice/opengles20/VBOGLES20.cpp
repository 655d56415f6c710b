/*
 * Keeps a mesh's interleaved vertices and its indices in GL buffers and draws them with attribute
 * pointers or cached vertex arrays. UpdateVertexData packs the channels into a CPU copy and
 * uploads it, and UpdateIndexData uploads the indices. DrawVBO and DrawCustomIndexed choose the
 * index source and a cache, then meet in Draw, which sets up the attributes and issues the call.
 * MapVertexStream and UnmapVertexStream rewrite vertices between draws. A file-wide mask mirrors
 * which attributes GL has enabled, so code that switches vertex arrays must keep the mask in step.
 */
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace
{
// One bit per vertex component, not per attribute location, shared by all buffers here. It must
// match the enables of the bound vertex array, because SetupVertexAttributes skips enable calls
// for bits already set.
UInt32 gEnabledAttributes = 0;

// Components and GL type of the attribute a source channel feeds.
const int kChannelComponents[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
const uint32_t kChannelGLTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE,
                                                       GL_FLOAT, GL_FLOAT, GL_FLOAT};
// Components in the order they are set up.
const int kComponentOrder[] = {kVertexCompVertex,    kVertexCompColor,     kVertexCompNormal,    kVertexCompTexCoord0,
                               kVertexCompTexCoord1, kVertexCompTexCoord2, kVertexCompTexCoord3, kVertexCompTexCoord4,
                               kVertexCompTexCoord5, kVertexCompTexCoord6, kVertexCompTexCoord7};
// Missing source channel bit → the component it drops.
const struct
{
    UInt32 channelBit;
    int component;
} kMissingDrops[] = {
    {1u << kShaderChannelVertex, kVertexCompVertex},       {1u << kShaderChannelColor, kVertexCompColor},
    {1u << kShaderChannelNormal, kVertexCompNormal},       {1u << kShaderChannelTexCoord0, kVertexCompTexCoord0},
    {1u << kShaderChannelTexCoord1, kVertexCompTexCoord1},
};

// With a buffer bound, GL reads a pointer argument as a byte offset into that buffer, so the
// offset travels as a pointer.
const void* OffsetPointer(uintptr_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// GL records the buffer bound to GL_ARRAY_BUFFER along with the pointer, so the caller binds it
// first. Location 1 is normalised: a colour byte of 255 reaches the shader as 1.0.
void PointAttribute(int location, int channel, int stride, const ChannelInfo channels[kShaderChannelCount])
{
    GetGlesApi().VertexAttribPointer(static_cast<uint32_t>(location), kChannelComponents[channel],
                                     kChannelGLTypes[channel], location == 1 ? 1 : 0, stride, channels[channel].data);
}

// Texture units that generate coordinates read positions or normals through
// their texture-coordinate attribute.
UInt32 SetupTexGenAttributes(const ChannelBinding& binding, const ChannelInfo channels[kShaderChannelCount], int stride,
                             UInt32 enabled)
{
    const GfxDevice& device = GetRealGfxDevice();
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // There are eight texture-coordinate components, so a unit beyond the eighth would have no bit
    // in the mask.
    const int units = std::min(caps.maxTexUnits, 8);
    const struct
    {
        bool any;
        UInt32 sourceBit;
        int channel;
        bool (GfxDevice::*needs)(int) const;
    } feeds[] = {
        {device.IsPositionRequiredForTexGenAny(), 1u << kShaderChannelVertex, kShaderChannelVertex,
         &GfxDevice::IsPositionRequiredForTexGen},
        {device.IsNormalRequiredForTexGenAny(), 1u << kShaderChannelNormal, kShaderChannelNormal,
         &GfxDevice::IsNormalRequiredForTexGen},
    };
    // Positions are handled before normals, so a unit that asks for both ends up reading normals.
    for (const auto& feed : feeds)
    {
        if (!feed.any || (binding.GetSourceMap() & feed.sourceBit) == 0)
            continue;
        // Unit n uses location 3 + n, which must stay below the attribute limit: with 8
        // attributes, only units 0 to 4 can be fed.
        for (int unit = 0; unit < units && 3 + unit < caps.gles2.maxAttributes; ++unit)
        {
            if (!(device.*feed.needs)(unit))
                continue;
            const UInt32 bit = 1u << (kVertexCompTexCoord0 + unit);
            if ((enabled & bit) == 0)
                gl.EnableVertexAttribArray(static_cast<uint32_t>(3 + unit));
            PointAttribute(3 + unit, feed.channel, stride, channels);
            enabled |= bit;
        }
    }
    return enabled;
}
} // namespace

// Fixed attribute locations: position 0, colour 1, normal 2, texture coordinates 3 to 10. For
// example, kVertexCompTexCoord2 gives 5. Any other component gives -1.
int GetVertexComponentAttribute(int component)
{
    switch (component)
    {
    case kVertexCompVertex:
        return 0;
    case kVertexCompColor:
        return 1;
    case kVertexCompNormal:
        return 2;
    default:
        return component >= kVertexCompTexCoord0 && component <= kVertexCompTexCoord7
                   ? 3 + (component - kVertexCompTexCoord0)
                   : -1;
    }
}

// Lays the channels present in the mask one after another in channel order, and absent ones take
// no room. The order and sizes must match what PackVertexData writes. With base 32 and channels 0,
// 1 and 3 present, the first two 12 bytes each, they start at 32, 44 and 56. The base may be an
// offset into a GL buffer or a real address.
void RebaseVertexChannels(UInt32 channelMask, uintptr_t base, int stride, ChannelInfo outChannels[kShaderChannelCount])
{
    uintptr_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
        {
            outChannels[channel] = ChannelInfo();
            continue;
        }
        outChannels[channel].data = reinterpret_cast<UInt8*>(base + offset);
        outChannels[channel].stride = stride;
        offset += static_cast<uintptr_t>(GetVertexChannelSize(channel));
    }
}

// Brings the enabled attributes from the mirrored state to what the binding wants, less the
// missing channels. The vertex buffer must already be bound, since the channel data are offsets
// into it.
void SetupVertexAttributes(const ChannelBinding& binding, const ChannelInfo channels[kShaderChannelCount], int stride,
                           UInt32 missingChannels)
{
    const GlesApi& gl = GetGlesApi();
    UInt32 wanted = binding.GetTargetMap();
    for (const auto& drop : kMissingDrops)
        if (missingChannels & drop.channelBit)
            wanted &= ~(1u << drop.component);
    for (int component : kComponentOrder)
    {
        const UInt32 bit = 1u << component;
        const int location = GetVertexComponentAttribute(component);
        const int source = binding.GetSourceForTarget(static_cast<VertexComponent>(component));
        // A component without a known source channel cannot be fed.
        if ((wanted & bit) != 0 && (source < 0 || source >= kShaderChannelCount))
            wanted &= ~bit;
        if ((wanted & bit) != 0)
        {
            // The enable call is skipped when the attribute is already on, but the pointer is set
            // regardless, as the previous draw may have used another buffer or stride.
            if ((gEnabledAttributes & bit) == 0)
                gl.EnableVertexAttribArray(static_cast<uint32_t>(location));
            PointAttribute(location, source, stride, channels);
        }
        else if ((gEnabledAttributes & bit) != 0)
            gl.DisableVertexAttribArray(static_cast<uint32_t>(location));
    }
    // This runs after the loop so that generated coordinates replace the pointers just set for the
    // same texture-coordinate attributes.
    gEnabledAttributes = SetupTexGenAttributes(binding, channels, stride, wanted);
}

UInt32 GetEnabledVertexAttributes()
{
    return gEnabledAttributes;
}

// Changes only the mirror and makes no GL call, so the caller must make sure GL is really in this
// state.
void SetEnabledVertexAttributes(UInt32 mask)
{
    gEnabledAttributes = mask;
}

GLES2VBO::GLES2VBO() = default;

GLES2VBO::~GLES2VBO()
{
    UnloadSourceVertices();
    FreeCpuCopy();
}

// The size is left alone: it still describes the GL buffers, and UpdateVertexData compares against
// it.
void GLES2VBO::FreeCpuCopy()
{
    if (m_CpuCopy != nullptr)
        ORVEX_FREE(kMemVertexData, m_CpuCopy);
    m_CpuCopy = nullptr;
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& data)
{
    const GlesApi& gl = GetGlesApi();
    m_Usage = m_StreamMode == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;

    // The vertices are preceded by 32 zeroed bytes. If the packed data takes 2400 bytes, the
    // buffer holds 2432 and the first vertex starts at byte 32.
    const size_t newSize = ComputeVertexDataSize(data) + 32;
    // Data of the size the copy has goes into it, as on the ES 1.1 device: a
    // mesh whose vertices a script sets again (a sprite changing its frame)
    // makes no new copy.
    if (m_CpuCopy == nullptr || newSize != m_CpuCopySize)
    {
        FreeCpuCopy();
        m_CpuCopy = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemVertexData, newSize, 32));
    }
    std::memset(m_CpuCopy, 0, 32);
    m_Stride = PackVertexData(data, m_CpuCopy + 32);
    m_ChannelMask = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel].data != nullptr)
            m_ChannelMask |= 1u << channel;
    // The layout holds offsets into the GL buffer rather than addresses; MapVertexStream rebases
    // them when it needs memory.
    m_Layout = VertexBufferData();
    RebaseVertexChannels(m_ChannelMask, 32, m_Stride, m_Layout.channels);
    m_Layout.vertexSize = m_Stride;
    m_Layout.vertexCount = data.vertexCount;

    const int buffers = GetBufferCountForMode();
    // Must be worked out before the stored size is overwritten. Unchanged size lets the existing
    // storage be refilled; otherwise it is allocated anew.
    bool respecify = newSize != m_CpuCopySize;
    m_CpuCopySize = newSize;
    if (m_VertexBuffers[0] == 0)
    {
        gl.GenBuffers(buffers, m_VertexBuffers);
        respecify = true;
    }
    else if (m_VertexBuffers[1] != 0 && buffers == 1)
    {
        // Going from three buffers to one keeps the first, whose storage can still be reused.
        gl.DeleteBuffers(2, m_VertexBuffers + 1);
        m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    }
    else if (m_VertexBuffers[1] == 0 && buffers == 3)
    {
        gl.GenBuffers(2, m_VertexBuffers + 1);
        // Freshly generated names have no storage, and BufferSubData would fail on them.
        respecify = true;
    }

    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    for (int i = 0; i < buffers; ++i)
    {
        // Each buffer gets the same vertices, so a draw finds valid data whichever one is current.
        gl.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (respecify)
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<ptrdiff_t>(newSize), m_CpuCopy, m_Usage);
        else
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<ptrdiff_t>(newSize), m_CpuCopy);
        ++stats.vertexBufferUploads;
        stats.vertexBufferUploadBytes += static_cast<int>(newSize);
    }
    m_CurrentBuffer = 0;
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // Cached vertex arrays recorded the previous stride and offsets, which may no longer fit the
    // new data.
    ClearVertexArrayCaches();
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& data)
{
    const GlesApi& gl = GetGlesApi();
    if (m_IndexBuffer == 0)
        gl.GenBuffers(1, &m_IndexBuffer);
    m_IndexDataSize = GetIndexDataSize(data);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<ptrdiff_t>(m_IndexDataSize), data.indices, GL_STATIC_DRAW);
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    ++stats.indexBufferUploads;
    stats.indexBufferUploadBytes += static_cast<int>(m_IndexDataSize);
    m_FirstIndexOffset = 0;
    m_IndexCount = data.count;
    m_IndexSize = data.indexSize;
    // Only the pointer is kept. Recreate uploads from it again, so the caller's index memory must
    // stay valid and unchanged until then.
    m_SourceIndices = data.indices;
}

// A cached vertex array already holds the attribute setup and needs only the index buffer. A miss
// with room in the cache records a new one, and otherwise the attributes are set on the default
// array. A null cache turns caching off, and indexBuffer 0 makes indices a client address.
void GLES2VBO::Draw(uint32_t indexBuffer, const ChannelBinding& binding, const void* indices, UInt32 indexCount,
                    bool strip, UInt32 triangleCount, UInt32 vertexCount, UInt32 missingChannels,
                    VertexArrayCache* cache)
{
    const GlesApi& gl = GetGlesApi();
    GfxDevice& device = GetRealGfxDevice();
    const uint32_t vertexBuffer = m_VertexBuffers[m_CurrentBuffer];
    const bool hasVertexArrays = GetGraphicsCaps().gles2.hasVertexArrayObject && gl.BindVertexArray != nullptr;
    const bool colorsPresent = binding.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor;
    const UInt32 savedEnabled = gEnabledAttributes;

    uint32_t vertexArray = 0;
    bool cached = false;
    // A direct binding's source mask fixes every target, so the source mask
    // keys the cache; texgen feeds depend on the unit state instead.
    if (hasVertexArrays && cache != nullptr && vertexBuffer != 0 && !device.IsPositionRequiredForTexGenAny() &&
        !device.IsNormalRequiredForTexGenAny() && binding.IsDirectlyWired())
    {
        vertexArray = cache->Find(binding.GetSourceMap());
        if (vertexArray != 0)
        {
            cached = true;
        }
        else if (!cache->IsFull())
        {
            gl.BindVertexArray(0);
            gl.GenVertexArrays(1, &vertexArray);
            cache->Add(binding.GetSourceMap(), vertexArray);
            // A new vertex array starts with all attributes disabled. Clearing the mirror makes
            // SetupVertexAttributes issue every enable the array has to record.
            gEnabledAttributes = 0;
        }
    }
    if (cached)
    {
        gl.BindVertexArray(vertexArray);
        SetVertexColorsPresent(colorsPresent);
        // The element buffer binding is part of the vertex array, and custom indices can come from
        // a different buffer on each draw, so it is set again.
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    }
    else
    {
        if (hasVertexArrays)
            gl.BindVertexArray(vertexArray);
        SetVertexColorsPresent(colorsPresent);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        // Has to come before the attribute setup, because each pointer captures the buffer bound
        // at that moment.
        gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        SetupVertexAttributes(binding, m_Layout.channels, m_Stride, missingChannels);
    }

    device.BeforeDrawCall(false);
    // The ticks cover the DrawElements call alone, without the state setup before it.
    const UInt64 start = GetGfxTicks();
    gl.DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<int>(indexCount), GL_UNSIGNED_SHORT, indices);
    device.GetFrameStats().AddDrawCall(static_cast<int>(triangleCount), static_cast<int>(vertexCount),
                                       static_cast<int>(indexCount), strip, GetGfxTicks() - start);
    if (vertexArray != 0)
    {
        // Back to the default array, so later code does not alter the recorded one. The mirror
        // returns to the default array's mask, which recording had overwritten.
        gl.BindVertexArray(0);
        gEnabledAttributes = savedEnabled;
    }
}

void GLES2VBO::DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                       UInt32 triangleCount, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    // Without GL buffers the offsets would be read as client addresses.
    if (m_VertexBuffers[m_CurrentBuffer] == 0 || m_IndexBuffer == 0)
        return;
    VertexArrayCache* cache = nullptr;
    if (m_AllowVertexArrays)
        cache = &m_VertexArrays[m_IndexBuffer != 0 ? kCacheOwnIndices : kCacheNoIndices];
    // The byte position is relative to the start of this mesh's indices, hence the added offset.
    Draw(m_IndexBuffer, binding, OffsetPointer(uintptr_t(firstIndexByte) + m_FirstIndexOffset), indexCount, strip,
         triangleCount, vertexCount, missingChannels, cache);
}

void GLES2VBO::DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                                 UInt32 triangleCount, UInt32, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    if (m_VertexBuffers[m_CurrentBuffer] == 0)
        return;
    VertexArrayCache* cache = m_AllowVertexArrays ? &m_VertexArrays[kCacheCustomIndices] : nullptr;
    if (GetGraphicsCaps().gles2.dynamicInClientMemory)
    {
        // With no element buffer bound, GL reads the indices straight from the caller's memory.
        Draw(0, binding, indices, indexCount, strip, triangleCount, vertexCount, missingChannels, cache);
        return;
    }
    // Indices are 16 bits wide, matching GL_UNSIGNED_SHORT in Draw: 300 indices take 600 bytes. If
    // no write buffer is available, the draw is dropped.
    const size_t bytes = size_t(indexCount) * 2;
    void* destination = GetDynamicWriteBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes);
    if (destination == nullptr)
        return;
    std::memcpy(destination, indices, bytes);
    const uint32_t buffer = CommitDynamicWriteBuffer();
    // The indices were written at the start of the committed buffer, so the offset is null.
    Draw(buffer, binding, nullptr, indexCount, strip, triangleCount, vertexCount, missingChannels, cache);
}

// Rebuilds the GL objects after the context was lost, refilling them from the CPU copy and the
// caller's index memory.
void GLES2VBO::Recreate()
{
    const GlesApi& gl = GetGlesApi();
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    // The old names died with the context: they are forgotten, not deleted.
    for (VertexArrayCache& cache : m_VertexArrays)
        cache.Clear();
    if (m_VertexBuffers[0] != 0)
    {
        const int buffers = GetBufferCountForMode();
        // Unused slots must read 0, because a nonzero second slot is how other methods recognise
        // three buffers.
        std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), 0u);
        gl.GenBuffers(buffers, m_VertexBuffers);
        for (int i = 0; i < buffers; ++i)
        {
            gl.BindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<ptrdiff_t>(m_CpuCopySize), m_CpuCopy, m_Usage);
            ++stats.vertexBufferUploads;
            stats.vertexBufferUploadBytes += static_cast<int>(m_CpuCopySize);
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_IndexBuffer != 0)
    {
        m_IndexBuffer = 0;
        gl.GenBuffers(1, &m_IndexBuffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<ptrdiff_t>(m_IndexDataSize), m_SourceIndices,
                      GL_STATIC_DRAW);
        ++stats.indexBufferUploads;
        stats.indexBufferUploadBytes += static_cast<int>(m_IndexDataSize);
    }
}

// Gives the caller writable channel pointers, in mapped GL memory where supported and in the CPU
// copy otherwise. False means nothing was mapped and outData is untouched. On success,
// UnmapVertexStream must follow before the next draw.
bool GLES2VBO::MapVertexStream(VertexBufferData& outData)
{
    const GlesApi& gl = GetGlesApi();
    // Only a buffer with three GL buffers rotates: a single one is mapped in
    // place, so the current buffer always has a name.
    if (m_VertexBuffers[1] != 0)
    {
        // Cycles 0, 1, 2, 0, so new vertices go to a different buffer from the one the latest
        // draws may still be reading.
        const int next = (m_CurrentBuffer + 1) % 3;
        if (next != m_CurrentBuffer)
            m_AllowVertexArrays = false;
        m_CurrentBuffer = next;
    }
    const uint32_t buffer = m_VertexBuffers[m_CurrentBuffer];
    // Nothing was uploaded: the own layout holds offsets, not memory.
    if (buffer == 0)
        return false;
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    UInt8* base = m_CpuCopy;
    if (GetGraphicsCaps().gles2.hasMapBuffer)
    {
        base = static_cast<UInt8*>(gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
        // Later writes go straight to GL memory.
        if (base != nullptr)
            FreeCpuCopy();
    }
    if (base == nullptr)
        return false;
    outData = m_Layout;
    // The 32 leading bytes are skipped here too, so the pointers line up with the offsets the
    // draws use.
    RebaseVertexChannels(m_ChannelMask, reinterpret_cast<uintptr_t>(base) + 32, m_Stride, outData.channels);
    m_IsStreamMapped = true;
    return true;
}

// Rebinds the buffer that was mapped, as other bindings may have happened since. Without mapping
// support, the whole CPU copy is uploaded.
void GLES2VBO::UnmapVertexStream()
{
    const GlesApi& gl = GetGlesApi();
    m_IsStreamMapped = false;
    const uint32_t buffer = m_VertexBuffers[m_CurrentBuffer];
    if (buffer == 0)
        return;
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    if (GetGraphicsCaps().gles2.hasMapBuffer)
        gl.UnmapBuffer(GL_ARRAY_BUFFER);
    else if (m_CpuCopy != nullptr)
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<ptrdiff_t>(m_CpuCopySize), m_CpuCopy);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// True when the current slot has no GL buffer; the usage hint plays no part.
bool GLES2VBO::IsUsingStaticBuffer() const
{
    return m_VertexBuffers[m_CurrentBuffer] == 0;
}

// Counts the vertex data once even when three buffers hold it, and still counts it after mapping
// has freed the CPU copy.
int GLES2VBO::GetVertexDataSize() const
{
    return static_cast<int>(m_CpuCopySize + m_IndexDataSize);
}

size_t GLES2VBO::GetCachedVertexArrayCount() const
{
    return size_t(m_VertexArrays[kCacheOwnIndices].count);
}

// Needs the context that created the arrays; after a loss, Recreate only forgets the names. Draw
// adds entries only where vertex arrays are supported, so elsewhere the loop has nothing to
// delete.
void GLES2VBO::ClearVertexArrayCaches()
{
    const GlesApi& gl = GetGlesApi();
    for (VertexArrayCache& cache : m_VertexArrays)
    {
        for (int index = 0; index < cache.count; ++index)
        {
            gl.BindVertexArray(cache.names[index]);
            gl.BindBuffer(GL_ARRAY_BUFFER, 0);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            gl.BindVertexArray(0);
            gl.DeleteVertexArrays(1, &cache.names[index]);
        }
        cache.Clear();
    }
}

// Deletes the GL objects but leaves the CPU copy. Clearing the names makes a second call harmless
// and lets the next UpdateVertexData generate buffers again.
void GLES2VBO::UnloadSourceVertices()
{
    const GlesApi& gl = GetGlesApi();
    ClearVertexArrayCaches();
    if (m_VertexBuffers[0] != 0)
        gl.DeleteBuffers(m_VertexBuffers[1] != 0 ? 3 : 1, m_VertexBuffers);
    if (m_IndexBuffer != 0)
        gl.DeleteBuffers(1, &m_IndexBuffer);
    std::fill(std::begin(m_VertexBuffers), std::end(m_VertexBuffers), 0u);
    m_IndexBuffer = 0;
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
