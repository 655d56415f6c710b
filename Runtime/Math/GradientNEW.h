#pragma once

#include "Runtime/Math/Color.h"

#include <cstdint>

// A colour gradient over the normalised time 0 ... 1 with up to eight colour
// keys and up to eight alpha keys. Key times are 16-bit fractions (0 ... 65535
// for 0.0 ... 1.0); the keys of each kind must be in ascending time order.
// Colour key i lives in the r, g, b of key[i], alpha key i in the a of key[i].
class GradientNEW
{
public:
    static const int kMaxNumKeys = 8;

    // Two opaque white colour keys and two alpha keys, at times 0 and 65535.
    GradientNEW();

    // The colour at time t (clamped to 0 ... 1). Before the first key the
    // first key holds, after the last key the last; no colour keys give white,
    // no alpha keys opaque.
    ColorRGBA32 Evaluate(float t) const;

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }

    // Serialized as "key0" ... "key7", "ctime0" ... "ctime7", "atime0" ...
    // "atime7", "m_NumColorKeys", "m_NumAlphaKeys", then aligned to 4 bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "GradientNEW"; }

    ColorRGBA32 key[kMaxNumKeys];
    uint16_t ctime[kMaxNumKeys];
    uint16_t atime[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

template <class TransferFunction> void GradientNEW::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                             "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                             "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(key[i], kKeyNames[i]);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(ctime[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(atime[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.Align();
}
