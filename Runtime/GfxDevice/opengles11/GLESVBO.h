#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <map>
#include <memory>

class ChannelBinding;
struct ClientArrayStateGLES;

// Source channel mask of a binding → vertex-array-object name.
typedef std::map<UInt32, uint32_t> VAOCacheGLES;

// The six channel pointers of interleaved vertices: addresses, or byte
// offsets into the bound GL buffer.
struct ChannelPointersGLES
{
    const UInt8* channels[kShaderChannelCount] = {};
};

// A mesh's buffer on the OpenGL ES 1.1 device: interleaved vertices in one GL
// buffer object (or, for stream mode 1 without one, in client memory), always
// with a 32-byte aligned CPU copy from which the GL buffer is made again after
// a context loss; the 16-bit indices stay in the mesh's memory. Draws feed
// the fixed-function client arrays.
class GLESVBO : public VBO
{
public:
    GLESVBO();
    ~GLESVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                 UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexCount, UInt32 missingChannels) override;
    void DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                           UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexEnd, UInt32 vertexCount,
                           UInt32 missingChannels) override;
    void Recreate() override;
    bool MapVertexStream(VertexBufferData& outData) override;
    void UnmapVertexStream() override;
    bool IsUsingStaticBuffer() const override;
    int GetVertexDataSize() const override;
    void UnloadSourceVertices() override;

    uint32_t GetBufferName() const { return m_VertexBuffer; }
    const UInt8* GetCpuCopy() const { return m_CpuCopy.get(); }
    const VAOCacheGLES& GetVAOCache() const { return m_VAOCache; }

private:
    struct AlignedFree
    {
        void operator()(UInt8* memory) const;
    };

    // Channel entries: the CPU copy's addresses, or offsets from 0.
    void SetChannelPointers(const UInt8* base);

    int m_Stride = 0;
    ChannelPointersGLES m_Channels;
    UInt32 m_ChannelMask = 0;
    IndexBufferData m_Indices;
    uint32_t m_VertexBuffer = 0;
    int m_VertexDataSize = 0;
    std::unique_ptr<UInt8[], AlignedFree> m_CpuCopy;
    VAOCacheGLES m_VAOCache;
};

// The client-array functions keep the device's ClientArrayStateGLES and send
// GL only what differs from it.

// The current device's client-array state (the device must be the OpenGL ES
// 1.1 one).
ClientArrayStateGLES& GetClientArrayStateGLES();
// Binds buffer to GL_ARRAY_BUFFER unless it is bound already.
void BindArrayBufferGLES(ClientArrayStateGLES& state, uint32_t buffer);
// Deletes the buffer (0 does nothing) and forgets the binding and the arrays
// that named it; buffer becomes 0.
void DeleteArrayBufferGLES(uint32_t& buffer);
// Points the client arrays at the channels the binding reads (less the
// suppressed ones), as offsets into the bound GL_ARRAY_BUFFER or addresses;
// positions or normals also feed, as 3-component coordinates, the units whose
// texture-coordinate generation needs them. Enables, disables and pointers
// reach GL only where they differ from what was sent last.
void SetupVertexArraysGLES(const ChannelBinding& binding, const ChannelPointersGLES& pointers, int stride,
                           UInt32 suppressedChannels);
// No VAO bound and every client array off; the pointers and the
// GL_ARRAY_BUFFER binding are taken as unknown. For the device's own state
// (also before the device is the current one) and after anything outside
// these functions used the client arrays.
void ResetVertexArraysGLES(ClientArrayStateGLES& state);
// The client arrays enabled now (bits 1 << VertexComponent).
UInt32 GetEnabledArraysGLES();
// Binds VAO 0 and deletes every cached VAO (with the VAO capability only).
void ClearVAOCacheGLES(VAOCacheGLES& cache);
// One indexed draw of 16-bit indices from the buffer's arrays; a VAO per
// binding when the capability, a cache and a GL buffer allow it.
void DrawIndexedGLES(uint32_t buffer, const ChannelPointersGLES& pointers, int stride, const ChannelBinding& binding,
                     const void* indices, UInt32 indexCount, bool strip, UInt32 triangleCount, UInt32 vertexCount,
                     UInt32 suppressedChannels, VAOCacheGLES* cache);
