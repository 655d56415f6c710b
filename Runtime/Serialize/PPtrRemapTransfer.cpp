/*
 * Keeps the stack of metaflags whose top the remap walk hands to the functor with each reference.
 */
#include "Runtime/Serialize/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(int flags, bool writeBack) : PPtrRemapTransfer(nullptr, flags, writeBack)
{
}

PPtrRemapTransfer::PPtrRemapTransfer(GenerateIDFunctor* functor, int flags, bool writeBack)
    : m_Functor(functor), m_Flags(flags), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    // The bottom entry is never popped, so back() stays valid even after an unmatched pop.
    m_MetaFlagStack.push_back(0);
}

void PPtrRemapTransfer::PushMetaFlag(int metaFlags)
{
    // Pushing 0x1 and then 0x40 gives 0x41.
    m_MetaFlagStack.push_back(metaFlags | m_MetaFlagStack.back());
    m_CachedMetaFlags = m_MetaFlagStack.back();
}

void PPtrRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CachedMetaFlags = m_MetaFlagStack.back();
}
