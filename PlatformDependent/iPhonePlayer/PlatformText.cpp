#include "PlatformDependent/iPhonePlayer/PlatformText.h"

#include "Runtime/Utilities/UTF8ToUTF16.h"

#include <cstring>

namespace
{
std::string gSystemCopyBuffer;
} // namespace

bool IsValidUTF8(const char* text, size_t length)
{
    // The converter judges the bytes; its UTF-16 output goes to a small
    // buffer, reused while the text goes on.
    const UInt8* source = reinterpret_cast<const UInt8*>(text);
    const UInt8* const end = source + length;
    UInt16 units[256];
    for (;;)
    {
        UInt16* target = units;
        switch (ConvertUTF8ToUTF16Range(&source, end, &target, units + 256, false))
        {
        case kConversionOK:
            return true;
        case kTargetExhausted:
            continue;
        default:
            // Ill-formed, or a sequence cut off by the end of the text.
            return false;
        }
    }
}

std::string NSStringFromUTF8(const char* text)
{
    if (text == nullptr)
        return std::string();
    const size_t length = std::strlen(text);
    return IsValidUTF8(text, length) ? std::string(text, length) : std::string();
}

std::string NSStringFromStdString(const std::string& text)
{
    return NSStringFromUTF8(text.c_str());
}

std::string StdStringFromNSString(const std::string* text)
{
    return text != nullptr ? *text : std::string();
}

std::string GetSystemCopyBuffer()
{
    return gSystemCopyBuffer;
}

void SetSystemCopyBuffer(const std::string& text)
{
    gSystemCopyBuffer = text;
}
