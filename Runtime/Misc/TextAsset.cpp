#include "Runtime/Misc/TextAsset.h"

namespace
{
// The highest byte kept from text that is not valid UTF-8.
const unsigned char kHighestKeptByte = 126;

// True when the managed runtime makes a string of the bytes, which is when the
// text is kept as it is. The runtime's decoder takes the length of a sequence
// from its lead byte alone (0xC2-0xDF two bytes, 0xE0-0xEF three, 0xF0-0xF7
// four, 0xF8-0xFB five, 0xFC-0xFD six) and folds the following bytes in
// without checking them, so overlong three- and four-byte forms pass; it
// refuses the lead bytes 0x80-0xC1 and 0xFE-0xFF, a sequence cut off at the
// end, a surrogate code point and one above U+10FFFF. A NUL is a character
// like any other (strings are made with their length).
bool IsValidUTF8(const char* data, std::size_t length)
{
    const UInt8* bytes = reinterpret_cast<const UInt8*>(data);
    std::size_t index = 0;
    while (index < length)
    {
        const UInt8 lead = bytes[index];
        std::size_t count = 1;
        UInt32 codePoint = lead;
        if (lead < 0x80)
            count = 1;
        else if (lead < 0xC2)
            return false;
        else if (lead < 0xE0)
            count = 2, codePoint = lead & 0x1Fu;
        else if (lead < 0xF0)
            count = 3, codePoint = lead & 0x0Fu;
        else if (lead < 0xF8)
            count = 4, codePoint = lead & 0x07u;
        else if (lead < 0xFC)
            count = 5, codePoint = lead & 0x03u;
        else if (lead < 0xFE)
            count = 6, codePoint = lead & 0x01u;
        else
            return false;
        if (count > length - index)
            return false;
        for (std::size_t next = 1; next < count; ++next)
            codePoint = (codePoint << 6) | (bytes[index + next] ^ 0x80u);
        if ((codePoint >= 0xD800 && codePoint < 0xE000) || codePoint >= 0x110000)
            return false;
        index += count;
    }
    return true;
}
} // namespace

TextAsset::TextAsset(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

TextAsset::~TextAsset() = default;

void TextAsset::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
}

bool TextAsset::AssignScript(const std::string& text, bool keepAsIs)
{
    if (keepAsIs || IsValidUTF8(text.data(), text.size()))
    {
        m_Script.assign(text.data(), text.size());
        return true;
    }
    m_Script.clear();
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= kHighestKeptByte)
            m_Script.push_back(c);
    }
    return true;
}

bool TextAsset::SetScript(const std::string& text)
{
    return AssignScript(text, false);
}

std::string TextAsset::GetDeclaredName() const
{
    return std::string();
}

void TextAsset::RegisterClass()
{
    RegisterDerivedClass<TextAsset>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                    { return ConstructObjectWithLabel<TextAsset>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
