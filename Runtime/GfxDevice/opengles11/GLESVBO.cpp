/*
 * Draws interleaved mesh vertices through the fixed-function client arrays while keeping a record
 * of what GL was last told, so that repeated state is not sent again. A vertex update packs the
 * data into a CPU copy, normally uploads it to a GL buffer, and drops the VAOs built for the
 * previous layout. A draw then either binds a cached VAO or binds the buffer, works out what each
 * array should read and sends the differences. The record belongs to the device and is shared by
 * its buffers, so code that changes the client arrays, the client-active unit or the array buffer
 * binding must update the record or reset it.
 */
#include "Runtime/GfxDevice/opengles11/GLESVBO.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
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
// Looked up by channel number, so the order of the entries must follow the ShaderChannel values.
const ChannelFormat kChannelFormats[kShaderChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
};

UInt32 ComponentBit(int component)
{
    return 1u << component;
}

// Colour and normal are tested first; of the rest, components from kVertexCompTexCoord0 up share
// one GL enum, and only the client-active unit tells them apart.
uint32_t ArrayOfComponent(int component)
{
    if (component == kVertexCompColor)
        return GL_COLOR_ARRAY;
    if (component == kVertexCompNormal)
        return GL_NORMAL_ARRAY;
    return component >= kVertexCompTexCoord0 ? GL_TEXTURE_COORD_ARRAY : GL_VERTEX_ARRAY;
}

// Texture-coordinate arrays are reached through the client-active unit.
void SelectClientUnit(ClientArrayStateGLES& state, int component)
{
    // Positions, colours and normals have a single array each, so the unit does not matter to
    // them.
    if (component < kVertexCompTexCoord0)
        return;
    const int unit = component - kVertexCompTexCoord0;
    if (state.clientActiveUnit == unit)
        return;
    // Component kVertexCompTexCoord0 + 1, for example, selects GL_TEXTURE0 + 1, and the call is
    // skipped while unit 1 is still recorded as active.
    GetGlesApi().ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
    state.clientActiveUnit = unit;
}

// What one array is to read for a draw.
struct WantedArray
{
    const void* pointer = nullptr;
    ChannelFormat format = {0, 0};
};

// Enables, disables and points one array, each only where the state differs.
void ApplyArray(ClientArrayStateGLES& state, int component, const WantedArray* wanted, int stride)
{
    const GlesApi& gl = GetGlesApi();
    const uint32_t array = ArrayOfComponent(component);
    const UInt32 bit = ComponentBit(component);
    const bool enabled = (state.enabledArrays & bit) != 0;
    if (wanted == nullptr)
    {
        if (enabled)
        {
            SelectClientUnit(state, component);
            gl.DisableClientState(array);
            state.enabledArrays &= ~bit;
        }
        return;
    }
    if (!enabled)
    {
        SelectClientUnit(state, component);
        gl.EnableClientState(array);
        state.enabledArrays |= bit;
    }
    ClientArrayGLES& sent = state.arrays[component];
    // GL ties a pointer to the array buffer bound at the time of the pointer call, so the buffer
    // is part of the comparison: offset 12 in buffer 5 and offset 12 in buffer 7 are different
    // sources. An unknown buffer matches nothing and forces the call.
    if (sent.buffer != kUnknownArrayBufferGLES && sent.buffer == state.arrayBuffer && sent.pointer == wanted->pointer &&
        sent.stride == stride && sent.components == wanted->format.components && sent.type == wanted->format.type)
        return;
    SelectClientUnit(state, component);
    const ChannelFormat& format = wanted->format;
    switch (array)
    {
    case GL_VERTEX_ARRAY:
        gl.VertexPointer(format.components, format.type, stride, wanted->pointer);
        break;
    case GL_COLOR_ARRAY:
        gl.ColorPointer(format.components, format.type, stride, wanted->pointer);
        break;
    case GL_NORMAL_ARRAY:
        // glNormalPointer takes no component count, since normals have three components by
        // definition.
        gl.NormalPointer(format.type, stride, wanted->pointer);
        break;
    default:
        gl.TexCoordPointer(format.components, format.type, stride, wanted->pointer);
        break;
    }
    // The record is written only after the pointer was sent, and with the binding current at that
    // moment, which is the one GL has captured.
    sent.pointer = wanted->pointer;
    sent.buffer = state.arrayBuffer;
    sent.stride = stride;
    sent.components = format.components;
    sent.type = format.type;
}

// Fills the named buffer from data: bound for the upload, then 0 is bound.
// The first binding is sent even when the cache names the buffer bound: after
// a context loss a new buffer may carry an old name.
void UploadArrayBuffer(uint32_t buffer, int size, const void* data)
{
    const GlesApi& gl = GetGlesApi();
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    // The record has to follow the direct bind calls above, or the next BindArrayBufferGLES could
    // skip a bind that is needed.
    GetClientArrayStateGLES().arrayBuffer = 0;
    GfxDeviceStats& stats = GetRealGfxDevice().GetFrameStats();
    ++stats.vertexBufferUploads;
    stats.vertexBufferUploadBytes += size;
}
} // namespace

ClientArrayStateGLES& GetClientArrayStateGLES()
{
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice()).GetClientArrayState();
}

// Touches only the per-array entries; the enable bits, the buffer binding and the client-active
// unit are left for the caller to set.
void ClientArrayStateGLES::ForgetPointers()
{
    for (ClientArrayGLES& array : arrays)
        array = ClientArrayGLES();
}

void BindArrayBufferGLES(ClientArrayStateGLES& state, uint32_t buffer)
{
    if (state.arrayBuffer == buffer)
        return;
    GetGlesApi().BindBuffer(GL_ARRAY_BUFFER, buffer);
    state.arrayBuffer = buffer;
}

void DeleteArrayBufferGLES(uint32_t& buffer)
{
    if (buffer == 0)
        return;
    GetGlesApi().DeleteBuffers(1, &buffer);
    // GL resets every binding of a deleted buffer to 0 (the arrays pointed
    // into it then read client memory), and may give its name out again. A
    // buffer may outlive its device, whose successor starts from nothing.
    if (auto* device = dynamic_cast<GfxDeviceGLES*>(GetGfxDevicePtr()))
    {
        ClientArrayStateGLES& state = device->GetClientArrayState();
        if (state.arrayBuffer == buffer)
            state.arrayBuffer = 0;
        for (ClientArrayGLES& array : state.arrays)
            if (array.buffer == buffer)
                array = ClientArrayGLES();
    }
    // Cleared through the reference, so the owner's field no longer names the buffer and deleting
    // it a second time does nothing.
    buffer = 0;
}

void SetupVertexArraysGLES(const ChannelBinding& binding, const ChannelPointersGLES& pointers, int stride,
                           UInt32 suppressedChannels)
{
    ClientArrayStateGLES& state = GetClientArrayStateGLES();
    UInt32 target = binding.GetTargetMap();
    // Suppression arrives as source channel bits while target holds vertex component bits, so each
    // pair translates one numbering into the other.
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

    // What each array should read: the binding's channels (components
    // without a known source channel cannot be fed) ...
    WantedArray wanted[kVertexCompTexCoord7 + 1];
    UInt32 wantedMask = 0;
    // With three or more texture units the binding may feed all eight coordinate components; with
    // fewer, only the first two are considered.
    const int lastCoordinate = TextureUnitLimit() > 2 ? 8 : 2;
    int components[3 + 8] = {kVertexCompVertex, kVertexCompColor, kVertexCompNormal};
    int count = 3;
    for (int unit = 0; unit < lastCoordinate; ++unit)
        components[count++] = kVertexCompTexCoord0 + unit;
    for (int i = 0; i < count; ++i)
    {
        const int component = components[i];
        if ((target & ComponentBit(component)) == 0)
            continue;
        const int channel = binding.GetSourceForTarget(VertexComponent(component));
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        wanted[component] = {pointers.channels[channel], kChannelFormats[channel]};
        wantedMask |= ComponentBit(component);
    }

    // ... and, for units generating texture coordinates, positions or
    // normals as 3-component coordinates.
    const GfxDevice& device = GetRealGfxDevice();
    // Generated coordinates are fed only from channels that the binding reads.
    const UInt32 sources = binding.GetSourceMap();
    const int units = TextureUnitLimit();
    // Runs after the binding's own channels and overwrites their entry for the same unit. Normals
    // are fed after positions, so they win on a unit that reports needing both. The wanted table
    // ends at kVertexCompTexCoord7, so the unit limit must not exceed 8.
    auto feed = [&](int channel, bool (GfxDevice::*needs)(int) const)
    {
        for (int unit = 0; unit < units; ++unit)
        {
            if (!(device.*needs)(unit))
                continue;
            wanted[kVertexCompTexCoord0 + unit] = {pointers.channels[channel], {3, GL_FLOAT}};
            wantedMask |= ComponentBit(kVertexCompTexCoord0 + unit);
        }
    };
    if (device.IsPositionRequiredForTexGenAny() && (sources & (1u << kShaderChannelVertex)))
        feed(kShaderChannelVertex, &GfxDevice::IsPositionRequiredForTexGen);
    if (device.IsNormalRequiredForTexGenAny() && (sources & (1u << kShaderChannelNormal)))
        feed(kShaderChannelNormal, &GfxDevice::IsNormalRequiredForTexGen);

    // Includes arrays left on by earlier draws, so that those no longer wanted get switched off.
    // With position and colour enabled and position and coordinate 0 wanted, three arrays are
    // visited: colour is disabled, coordinate 0 is enabled and pointed, and position is compared
    // with its record.
    const UInt32 touched = wantedMask | state.enabledArrays;
    for (int component = kVertexCompVertex; component <= kVertexCompTexCoord7; ++component)
        if ((touched & ComponentBit(component)) != 0)
            ApplyArray(state, component, (wantedMask & ComponentBit(component)) != 0 ? &wanted[component] : nullptr,
                       stride);
}

void ResetVertexArraysGLES(ClientArrayStateGLES& state)
{
    const GlesApi& gl = GetGlesApi();
    if (GetGraphicsCaps().gles1.hasVertexArrayObject && gl.BindVertexArray != nullptr)
        gl.BindVertexArray(0);
    // These calls are sent without consulting the record, because the record is what cannot be
    // relied on here.
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    const int units = TextureUnitLimit();
    for (int unit = 0; unit < units; ++unit)
    {
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // The loop leaves the last unit active, so a limit of 2 records unit 1. With no units, -1
    // equals no real unit and the next selection is sent.
    state.clientActiveUnit = units > 0 ? units - 1 : -1;
    state.enabledArrays = 0;
    // The unknown value differs from real buffer names, so the next bind reaches GL even for
    // buffer 0.
    state.arrayBuffer = kUnknownArrayBufferGLES;
    state.ForgetPointers();
}

UInt32 GetEnabledArraysGLES()
{
    return GetClientArrayStateGLES().enabledArrays;
}

void ClearVAOCacheGLES(VAOCacheGLES& cache)
{
    const GlesApi& gl = GetGlesApi();
    // Returning without emptying the map is enough, because DrawIndexedGLES adds entries only
    // under these same two conditions.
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
    ClientArrayStateGLES& state = GetClientArrayStateGLES();
    uint32_t vao = 0;
    // Stays true unless a cached VAO is found, which already holds its enables and pointers.
    bool setUp = true;
    // The default vertex array's enables and pointers while a new VAO is
    // set up (the buffer binding and the client-active unit are not VAO
    // state and stay as they are).
    UInt32 defaultEnabled = 0;
    ClientArrayGLES defaultArrays[kVertexCompTexCoord7 + 1];
    // Vertices in client memory (buffer 0) are drawn without a VAO.
    const bool vaoPossible = GetGraphicsCaps().gles1.hasVertexArrayObject && gl.BindVertexArray != nullptr &&
                             cache != nullptr && buffer != 0;
    if (vaoPossible)
    {
        // Which units receive generated coordinates is not part of the cache key, so such draws
        // set up the default vertex array each time instead of reusing a VAO.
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
                // Back to the default vertex array first, since that is what the record describes
                // and what gets set up if no name is generated.
                gl.BindVertexArray(0);
                gl.GenVertexArrays(1, &vao);
                // A name of 0 is no VAO: the arrays are set up as without
                // one and nothing is cached.
                if (vao != 0)
                {
                    cache->emplace(key, vao);
                    defaultEnabled = state.enabledArrays;
                    std::copy(std::begin(state.arrays), std::end(state.arrays), defaultArrays);
                    // A new VAO starts with its arrays disabled and without this draw's pointers.
                    // Emptying the record makes the setup below send everything the VAO must hold;
                    // otherwise state matching the default array would be skipped and missing from
                    // it.
                    state.enabledArrays = 0;
                    state.ForgetPointers();
                    gl.BindVertexArray(vao);
                }
            }
        }
        else
            gl.BindVertexArray(0);
    }
    if (setUp)
    {
        // Must come before the setup, because the pointer calls capture the current binding.
        // Buffer 0 makes GL read the pointers as client addresses.
        BindArrayBufferGLES(state, buffer);
        SetupVertexArraysGLES(binding, pointers, stride, suppressedChannels);
    }
    device.BeforeDrawCall(false);
    const UInt64 start = GetGfxTicks();
    // The indices are passed as a client memory address, which GL accepts as such only while no
    // element array buffer is bound.
    gl.DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<int>(indexCount), GL_UNSIGNED_SHORT, indices);
    // A strip of 6 indices counts as 4 triangles and a list of 6 as 2. The time covers the draw
    // call alone, not the array setup.
    device.GetFrameStats().AddDrawCall(static_cast<int>(triangleCount), static_cast<int>(vertexCount),
                                       static_cast<int>(strip ? indexCount - 2 : indexCount / 3), strip,
                                       GetGfxTicks() - start);
    if (vao != 0)
    {
        // Leaves the default vertex array bound, so later client array calls do not alter the
        // cached VAO.
        gl.BindVertexArray(0);
        // After a new VAO was filled, the record describes that VAO and the saved default state is
        // put back. After a cache hit the record was never changed, so there is nothing to
        // restore.
        if (setUp)
        {
            state.enabledArrays = defaultEnabled;
            std::copy(std::begin(defaultArrays), std::end(defaultArrays), state.arrays);
        }
    }
}

// Memory from the aligned operator new[] must be released by the aligned operator delete[] with
// the same alignment, which the default deleter for UInt8[] would not do.
void GLESVBO::AlignedFree::operator()(UInt8* memory) const
{
    ::operator delete[](memory, std::align_val_t(32));
}

GLESVBO::GLESVBO() = default;

GLESVBO::~GLESVBO()
{
    UnloadSourceVertices();
}

// Present channels are laid out in ascending channel order, which must match the packed vertex. If
// only channels 0 and 3 are present and channel 0 takes 12 bytes, channel 3 gets base + 12. With a
// null base the first present channel is also null, so m_ChannelMask, not the pointer, tells
// whether a channel exists.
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
    // The block is reused while the size stays the same. The null test matters after
    // UnloadSourceVertices, which frees the copy but leaves m_VertexDataSize as it was.
    if (size != m_VertexDataSize || m_CpuCopy == nullptr)
    {
        m_CpuCopy.reset(size > 0
                            ? static_cast<UInt8*>(::operator new[](static_cast<size_t>(size), std::align_val_t(32)))
                            : nullptr);
        m_VertexDataSize = size;
    }
    // Rebuilt before SetChannelPointers runs, since the offsets depend on which channels are
    // present.
    m_ChannelMask = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel].data != nullptr)
            m_ChannelMask |= 1u << channel;
    m_Stride = m_CpuCopy != nullptr ? PackVertexData(data, m_CpuCopy.get()) : GetVertexStride(data);
    SetChannelPointers(m_StreamMode == 1 ? m_CpuCopy.get() : nullptr);
    bool upload = m_VertexBuffer != 0;
    // A first update outside stream mode 1 asks for a GL buffer. If no name is given, the channels
    // point into the CPU copy and draws read client memory.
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
        UploadArrayBuffer(m_VertexBuffer, size, m_CpuCopy.get());
    }
    // Cached VAOs hold the old offsets and stride, and the layout may have changed even where the
    // buffer name did not.
    ClearVAOCacheGLES(m_VAOCache);
}

void GLESVBO::UpdateIndexData(const IndexBufferData& data)
{
    // Only the description is stored, not the indices it points to, so that memory must stay valid
    // for as long as DrawVBO may use it.
    m_Indices = data;
}

void GLESVBO::DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                      UInt32 triangleCount, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    if (m_Indices.indices == nullptr)
        return;
    // The start is a byte offset, not an index number: with 16-bit indices, starting at index 6
    // means passing 12.
    DrawIndexedGLES(m_VertexBuffer, m_Channels, m_Stride, binding,
                    static_cast<const UInt8*>(m_Indices.indices) + firstIndexByte, indexCount, strip, triangleCount,
                    vertexCount, missingChannels, &m_VAOCache);
}

void GLESVBO::DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                                UInt32 triangleCount, UInt32, UInt32, UInt32 vertexCount, UInt32 missingChannels)
{
    // Uses the caller's indices and ignores m_Indices, but shares the VAO cache with DrawVBO, as
    // both draw from the same vertex buffer.
    DrawIndexedGLES(m_VertexBuffer, m_Channels, m_Stride, binding, indices, indexCount, strip, triangleCount,
                    vertexCount, missingChannels, &m_VAOCache);
}

void GLESVBO::Recreate()
{
    if (m_StreamMode != 1)
    {
        // The old name is overwritten without being deleted: after a context loss it no longer
        // belongs to this object and may already name another buffer.
        GetGlesApi().GenBuffers(1, &m_VertexBuffer);
        UploadArrayBuffer(m_VertexBuffer, m_VertexDataSize, m_CpuCopy.get());
    }
    // The cached VAOs were set up around the previous buffer, so later draws must build them
    // again.
    ClearVAOCacheGLES(m_VAOCache);
}

// The stream is the CPU copy; unmapping uploads it.
bool GLESVBO::MapVertexStream(VertexBufferData& outData)
{
    outData = VertexBufferData();
    size_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((m_ChannelMask & (1u << channel)) == 0)
            continue;
        // Walks the channels just as SetChannelPointers does, but always yields CPU addresses,
        // even when draws use offsets into the GL buffer.
        outData.channels[channel].data = m_CpuCopy.get() + offset;
        outData.channels[channel].stride = m_Stride;
        offset += static_cast<size_t>(GetVertexChannelSize(channel));
    }
    outData.vertexSize = m_Stride;
    // A copy of 2400 bytes with a stride of 24 gives 100 vertices; a stride of 0 gives none
    // instead of dividing by zero.
    outData.vertexCount = m_Stride > 0 ? m_VertexDataSize / m_Stride : 0;
    m_IsStreamMapped = true;
    return true;
}

void GLESVBO::UnmapVertexStream()
{
    m_IsStreamMapped = false;
    // The whole copy is sent again under the same name and layout, so the channel offsets and
    // cached VAOs stay valid. Without a GL buffer, draws already read the copy and nothing needs
    // sending.
    if (m_VertexBuffer != 0)
        UploadArrayBuffer(m_VertexBuffer, m_VertexDataSize, m_CpuCopy.get());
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

// Releases the GL buffer as well as the CPU copy, so UpdateVertexData has to run before the next
// draw. The destructor relies on this too, and calling it twice is harmless because each step
// accepts an already empty state.
void GLESVBO::UnloadSourceVertices()
{
    DeleteArrayBufferGLES(m_VertexBuffer);
    m_CpuCopy.reset();
    ClearVAOCacheGLES(m_VAOCache);
}
