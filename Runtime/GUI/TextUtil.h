#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

// UTF-16 text for GUI drawing and measuring: a view of characters owned
// elsewhere (a managed string, for the length of the script call that made
// it), or an owned copy (the text mesh cache's keys). No terminating zero is
// stored or expected.
class UTF16String
{
public:
    // No text.
    UTF16String() = default;
    // A view of the managed string's own characters; null and empty give no
    // text. The view lasts no longer than the string.
    explicit UTF16String(MonoString* string);
    // A view of length code units (none when length is 0 or less).
    UTF16String(const UInt16* text, int length);
    // An owned copy: 2 x length bytes under the "UTF16String" label, 16-byte
    // aligned; nothing is allocated for an empty text.
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();

    // Equal lengths and equal code units; two empty texts are equal.
    bool Equals(const UTF16String& other) const;

    // Null when the length is 0.
    const UInt16* GetText() const { return m_Text; }
    int GetLength() const { return m_Length; }
    bool OwnsText() const { return m_Owns; }

private:
    const UInt16* m_Text = nullptr;
    int m_Length = 0;
    bool m_Owns = false;
};
