#pragma once

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"

#include <cstddef>
#include <cstdint>

// A mesh's vertex and index buffer in GL buffer objects, fed to GLSL programs
// through generic vertex attributes. A CPU copy of the vertices is kept (its
// first 32 bytes hold no vertex data) to specify the GL buffers anew after a
// context loss and to hand CPU writers memory; the buffer's own layout holds
// byte offsets into the GL buffer, starting at 32, never addresses.
//
// A static buffer has one GL buffer and draws through vertex-array objects
// cached by the binding's source channel mask; stream mode 1 gives it three
// GL buffers that MapVertexStream rotates (which switches the vertex-array
// objects off for it from then on). Main thread only.
class GLES2VBO : public VBO
{
public:
    GLES2VBO();
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    // The first vertex is not used on this device. Draws nothing before both
    // the vertices and the indices were given.
    void DrawVBO(const ChannelBinding& binding, UInt32 firstIndexByte, UInt32 indexCount, bool strip,
                 UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexCount, UInt32 missingChannels) override;
    void DrawCustomIndexed(const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
                           UInt32 triangleCount, UInt32 firstVertex, UInt32 vertexEnd, UInt32 vertexCount,
                           UInt32 missingChannels) override;
    void Recreate() override;
    // False when there is nothing to map (no vertex data was given yet) or
    // the driver maps no memory.
    bool MapVertexStream(VertexBufferData& outData) override;
    void UnmapVertexStream() override;
    // The current vertex buffer has no GL name.
    bool IsUsingStaticBuffer() const override;
    // Vertex bytes (with the 32 leading ones) plus index bytes.
    int GetVertexDataSize() const override;
    // Releases the GL objects (not the CPU copy).
    void UnloadSourceVertices() override;

    uint32_t GetVertexBuffer(int index) const { return m_VertexBuffers[index]; }
    int GetCurrentBufferIndex() const { return m_CurrentBuffer; }
    uint32_t GetIndexBuffer() const { return m_IndexBuffer; }
    bool AreVertexArraysAllowed() const { return m_AllowVertexArrays; }
    // Vertex-array objects cached for draws with the own index buffer.
    size_t GetCachedVertexArrayCount() const;
    const VertexBufferData& GetLayout() const { return m_Layout; }

private:
    enum
    {
        kCacheOwnIndices,
        kCacheNoIndices,
        kCacheCustomIndices,
        kCacheCount,
    };
    // Vertex-array objects by a binding's source channel mask, in a fixed
    // store inside the buffer: a mesh is drawn with few bindings, and a draw
    // with a binding seen for the first time allocates nothing. A binding
    // that finds the store full is drawn without one.
    struct VertexArrayCache
    {
        static constexpr int kMostArrays = 4;
        UInt32 keys[kMostArrays] = {};
        uint32_t names[kMostArrays] = {};
        int count = 0;

        // The cached name, or 0.
        uint32_t Find(UInt32 key) const
        {
            for (int index = 0; index < count; ++index)
                if (keys[index] == key)
                    return names[index];
            return 0;
        }
        bool IsFull() const { return count == kMostArrays; }
        void Add(UInt32 key, uint32_t name)
        {
            keys[count] = key;
            names[count] = name;
            ++count;
        }
        void Clear() { count = 0; }
    };

    void Draw(uint32_t indexBuffer, const ChannelBinding& binding, const void* indices, UInt32 indexCount, bool strip,
              UInt32 triangleCount, UInt32 vertexCount, UInt32 missingChannels, VertexArrayCache* cache);
    // Each cached object is bound, its buffer bindings cleared, unbound and
    // deleted.
    void ClearVertexArrayCaches();
    void FreeCpuCopy();
    int GetBufferCountForMode() const { return m_StreamMode == 1 ? 3 : 1; }

    VertexBufferData m_Layout;
    UInt32 m_ChannelMask = 0;
    int m_Stride = 0;
    UInt32 m_FirstIndexOffset = 0;
    int m_IndexCount = 0;
    int m_IndexSize = 2;
    uint32_t m_VertexBuffers[3] = {};
    int m_CurrentBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    uint32_t m_Usage = 0;
    UInt8* m_CpuCopy = nullptr;
    size_t m_CpuCopySize = 0;
    size_t m_IndexDataSize = 0;
    VertexArrayCache m_VertexArrays[kCacheCount];
    bool m_AllowVertexArrays = true;
    const void* m_SourceIndices = nullptr;
};

// Target vertex component → generic attribute location: 1 → 0, 2 → 1,
// 3 → 2, 5 to 12 → 3 to 10; -1 for every other component. The GLSL programs
// bind their attribute names to the same locations.
int GetVertexComponentAttribute(int component);

// Writes the packed layout of the channels in channelMask based at base: each
// present channel right after the previous one, absent channels 0, every
// stride the given one. Addresses and byte offsets alike stay pointer-sized.
void RebaseVertexChannels(UInt32 channelMask, uintptr_t base, int stride, ChannelInfo outChannels[kShaderChannelCount]);

// Points the attribute arrays at the channels (addresses, or offsets into the
// bound GL buffer) for binding; components whose source channel is in
// missingChannels are dropped (vertex bit 0 position, colour bit 2 colour,
// normal bit 1 normal, bits 3 and 4 the first two texture coordinates), and
// texture units generating coordinates from positions or normals get those.
// Attribute arrays are enabled and disabled only on changes.
void SetupVertexAttributes(const ChannelBinding& binding, const ChannelInfo channels[kShaderChannelCount], int stride,
                           UInt32 missingChannels);
// The VertexComponent bits whose attribute arrays are enabled (process-wide).
UInt32 GetEnabledVertexAttributes();
void SetEnabledVertexAttributes(UInt32 mask);
