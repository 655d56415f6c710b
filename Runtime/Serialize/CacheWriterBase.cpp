/*
 * Default for sinks that cannot expose their bytes as one memory range: it logs an error and
 * returns null.
 */
#include "Runtime/Serialize/CacheWriterBase.h"

#include "Runtime/Utilities/LogAssert.h"

unsigned char* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
