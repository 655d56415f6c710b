/*
 * Cycles dynamic data through a set of GL buffers, by mapping or by way of a staging block in main
 * memory. A write is a pair of calls: GetWritePointer yields the memory and notes the size, then
 * Commit passes the bytes to GL and makes that buffer current. The staging block only ever grows,
 * and it stays at least as large as the recorded size of each buffer it fills, which MakeBuffers
 * relies on when it specifies buffers from it.
 */
#include "Runtime/GfxDevice/opengles20/GLBufferRing.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cassert>
#include <cstring>

namespace
{
size_t RoundUpTo8(size_t value)
{
    // Adding 7 and clearing the low three bits rounds up: 13 becomes 20, then 16, while 16 stays
    // 16.
    return (value + 7) & ~size_t(7);
}

bool UsesMapping(bool mapped)
{
    return mapped && GetGraphicsCaps().gles2.hasMapBuffer;
}
} // namespace

GLBufferRing::GLBufferRing(uint32_t target, size_t bufferSize, int bufferCount, bool mapped)
    : m_Target(target), m_Buffers(static_cast<size_t>(bufferCount > 0 ? bufferCount : 1), 0u),
      m_Sizes(m_Buffers.size(), RoundUpTo8(bufferSize)), m_Mapped(mapped)
{
    if (!UsesMapping(mapped))
    {
        m_StagingCapacity = m_Sizes[0];
        m_Staging = static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(kMemDynamicGeometry, m_StagingCapacity, 32));
        std::memset(m_Staging, 0, m_StagingCapacity);
    }
    MakeBuffers();
}

GLBufferRing::~GLBufferRing()
{
    GetGlesApi().DeleteBuffers(static_cast<int>(m_Buffers.size()), m_Buffers.data());
    if (m_Staging != nullptr)
        ORVEX_FREE(kMemDynamicGeometry, m_Staging);
}

void GLBufferRing::MakeBuffers()
{
    const GlesApi& gl = GetGlesApi();
    gl.GenBuffers(static_cast<int>(m_Buffers.size()), m_Buffers.data());
    // A mapped ring gets its storage anew on each write, so names are enough here.
    if (m_Mapped)
        return;
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        gl.BindBuffer(m_Target, m_Buffers[i]);
        gl.BufferData(m_Target, static_cast<ptrdiff_t>(m_Sizes[i]), m_Staging, GL_DYNAMIC_DRAW);
    }
    gl.BindBuffer(m_Target, 0);
}

void GLBufferRing::Recreate()
{
    // The old names died with the context: they are forgotten, not deleted.
    std::fill(m_Buffers.begin(), m_Buffers.end(), 0u);
    m_Next = 0;
    m_Current = -1;
    MakeBuffers();
}

void* GLBufferRing::GetWritePointer(size_t byteCount)
{
    const GlesApi& gl = GetGlesApi();
    m_Pending = byteCount;
    const size_t needed = RoundUpTo8(byteCount);
    // The old contents are not carried over, because the caller is about to write the block
    // afresh.
    if (m_Staging != nullptr && m_StagingCapacity < needed)
    {
        ORVEX_FREE(kMemDynamicGeometry, m_Staging);
        m_Staging = static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(kMemDynamicGeometry, needed, 32));
        m_StagingCapacity = needed;
    }
    if (!m_Mapped)
        return m_Staging;
    gl.BindBuffer(m_Target, m_Buffers[0]);
    if (UsesMapping(true))
    {
        // Specifying the store with null data lets the driver hand out fresh memory while the GPU
        // still reads the old one, so mapping need not wait.
        gl.BufferData(m_Target, static_cast<ptrdiff_t>(byteCount), nullptr, GL_STREAM_DRAW);
        return gl.MapBuffer(m_Target, GL_WRITE_ONLY_OES);
    }
    gl.BufferData(m_Target, 0, nullptr, GL_STREAM_DRAW);
    return m_Staging;
}

uint32_t GLBufferRing::Commit(size_t byteCount)
{
    const GlesApi& gl = GetGlesApi();
    if (byteCount == 0)
        byteCount = m_Pending;
    if (m_Mapped)
    {
        gl.BindBuffer(m_Target, m_Buffers[0]);
        if (UsesMapping(true))
            gl.UnmapBuffer(m_Target);
        else
            gl.BufferData(m_Target, static_cast<ptrdiff_t>(byteCount), m_Staging, GL_STREAM_DRAW);
        gl.BindBuffer(m_Target, 0);
        m_Next = 0;
        m_Current = 0;
    }
    else
    {
        // The staging area holds at most its capacity.
        assert(byteCount <= m_StagingCapacity);
        if (byteCount > m_StagingCapacity)
            byteCount = m_StagingCapacity;
        m_Current = m_Next;
        m_Next = (m_Next + 1) % static_cast<int>(m_Buffers.size());
        gl.BindBuffer(m_Target, m_Buffers[m_Current]);
        // A buffer that is too small is specified anew at the larger size and the size recorded;
        // otherwise its store is kept and only the front is overwritten.
        if (m_Sizes[m_Current] < byteCount)
        {
            gl.BufferData(m_Target, static_cast<ptrdiff_t>(byteCount), m_Staging, GL_DYNAMIC_DRAW);
            m_Sizes[m_Current] = byteCount;
        }
        else
            gl.BufferSubData(m_Target, 0, static_cast<ptrdiff_t>(byteCount), m_Staging);
        gl.BindBuffer(m_Target, 0);
    }
    m_Pending = 0;
    return m_Buffers[m_Current];
}

uint32_t GLBufferRing::GetCurrentBuffer() const
{
    return m_Current >= 0 ? m_Buffers[m_Current] : 0u;
}

GLBufferRing* GLBufferRing::Choose(GLBufferRing* small, GLBufferRing* large, size_t byteCount)
{
    if (large == nullptr)
        return small;
    // The small ring takes requests up to twice its next buffer, and an unmapped one then grows in
    // Commit. With 32 KB small and 1 MB large buffers, 60 KB goes to the small ring and 70 KB to
    // the large. Once the small buffer reaches a quarter of the large one, the large ring is used
    // for any size.
    const size_t twiceSmall = 2 * small->GetNextBufferSize();
    if (twiceSmall < byteCount || twiceSmall >= large->GetNextBufferSize() / 2)
        return large;
    return small;
}
