/*
 * Text is either borrowed or owned: the pointer constructors only record an address and a length,
 * while copying duplicates the characters, so a copy outlives the buffer its source viewed.
 */
#include "Runtime/GUI/TextUtil.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

UTF16String::UTF16String(MonoString* string)
    : UTF16String(GetScriptingStringChars(string), GetScriptingStringLength(string))
{
}

UTF16String::UTF16String(const UInt16* text, int length)
{
    if (text == nullptr || length <= 0)
        return;
    m_Text = text;
    m_Length = length;
}

UTF16String::UTF16String(const UTF16String& other)
{
    if (other.m_Length <= 0)
        return;
    const std::size_t bytes = std::size_t(other.m_Length) * sizeof(UInt16);
    UInt16* copy = static_cast<UInt16*>(AllocateWithLabelAlign16(bytes, kMemUTF16String, __FILE__, __LINE__));
    std::memcpy(copy, other.m_Text, bytes);
    m_Text = copy;
    m_Length = other.m_Length;
    m_Owns = true;
}

UTF16String::~UTF16String()
{
    // A view's characters belong to someone else; only the copy constructor sets this flag.
    if (m_Owns)
        FreeWithLabel(const_cast<UInt16*>(m_Text), kMemUTF16String);
}

bool UTF16String::Equals(const UTF16String& other) const
{
    if (m_Length != other.m_Length)
        return false;
    // Two empty texts hold null pointers, which memcmp must not receive even for zero bytes.
    return m_Length == 0 || std::memcmp(m_Text, other.m_Text, std::size_t(m_Length) * sizeof(UInt16)) == 0;
}
