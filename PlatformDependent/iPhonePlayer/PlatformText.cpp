#include "PlatformDependent/iPhonePlayer/PlatformText.h"

#include <cstring>

namespace
{
std::string gSystemCopyBuffer;
} // namespace

bool IsValidUTF8(const char* text, size_t length)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t index = 0;
    while (index < length)
    {
        const unsigned char lead = bytes[index];
        if (lead < 0x80)
        {
            ++index;
            continue;
        }
        size_t extra = 0;
        unsigned minimum = 0;
        unsigned codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            minimum = 0x80;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            minimum = 0x800;
            codePoint = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            minimum = 0x10000;
            codePoint = lead & 0x07;
        }
        else
        {
            return false;
        }
        if (length - index <= extra)
            return false;
        for (size_t offset = 1; offset <= extra; ++offset)
        {
            const unsigned char next = bytes[index + offset];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        index += extra + 1;
    }
    return true;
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
