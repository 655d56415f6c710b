#include "Runtime/Misc/TextAsset.h"

#include "Runtime/Utilities/UTF8ToUTF16.h"

namespace
{
// Units converted per round of the validity check.
const std::size_t kValidationChunk = 256;
// The highest byte kept from text that is not valid UTF-8.
const unsigned char kHighestKeptByte = 126;

// True when the bytes are well-formed UTF-8, which is what a managed string
// can be made from: no stray continuation bytes, no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool IsValidUTF8(const char* data, std::size_t length)
{
    const UInt8* source = reinterpret_cast<const UInt8*>(data);
    const UInt8* const end = source + length;
    UInt16 units[kValidationChunk];
    while (source < end)
    {
        UInt16* target = units;
        // A full chunk stops the conversion at a sequence boundary; the next
        // round goes on from there.
        const UTF8ConversionResult result =
            ConvertUTF8ToUTF16Range(&source, end, &target, units + kValidationChunk, false);
        if (result == kSourceIllegal || result == kSourceExhausted)
            return false;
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
