/*
 * Base part of a vertex buffer: leaves the device's list on destruction and keeps the state flags.
 */
#include "Runtime/GfxDevice/VBO.h"

VBO::VBO() : ListNode<VBO>(this)
{
}

VBO::~VBO()
{
    RemoveFromList();
}

void VBO::Recreate()
{
}

bool VBO::IsVertexBufferLost() const
{
    return false;
}

UInt8 VBO::GetStreamMode() const
{
    return m_IsStreamMapped ? 1 : 0;
}

void VBO::SetStreamMode(int mode)
{
    m_StreamMode = mode;
}

void VBO::MarkDirty()
{
    m_IsDirty = true;
}
