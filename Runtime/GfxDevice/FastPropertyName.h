#pragma once

#include <string>

// A shader property name interned as one signed 32-bit ID. Built-in
// parameter names carry their table in the two top bits and their index in
// the low bits: 0x40000000 | i a built-in vector, 0x80000000 | i a built-in
// matrix, 0xC0000000 | i a built-in texture. Every other name gets the next
// value of a process-wide counter that starts at 0; the GL-state matrix names
// are ordinary names here. The same text always gives the same ID. Interning
// and GetName are safe from any thread (the loading thread interns the keys of
// the materials it reads); which thread gets the lower ordinary ID is not
// fixed, and nothing stores ordinary IDs.
//
// Serialized (as a key of a material's saved properties) as a
// "FastPropertyName" node with one string field "name": reading interns the
// text, writing stores GetName.
struct FastPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }

    enum : unsigned
    {
        kBuiltinVectorBits = 0x40000000u,
        kBuiltinMatrixBits = 0x80000000u,
        kBuiltinTexEnvBits = 0xC0000000u,
        kBuiltinMask = 0xC0000000u,
        kIndexMask = 0x3FFFFFFFu,
    };

    // -1: no name.
    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns name (the map and the built-in lookup lists are made on first
    // use) and stores its ID.
    void Init(const char* name);
    // The text of this name; "<noninit>" for -1 and for an ID nothing holds.
    const char* GetName() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading())
            name = GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            Init(name.c_str());
    }

    bool IsBuiltin() const { return (unsigned(index) & kBuiltinMask) != 0 && index != -1; }
    bool IsBuiltinVector() const { return (unsigned(index) & kBuiltinMask) == kBuiltinVectorBits; }
    bool IsBuiltinMatrix() const { return (unsigned(index) & kBuiltinMask) == kBuiltinMatrixBits; }
    bool IsBuiltinTexEnv() const { return (unsigned(index) & kBuiltinMask) == kBuiltinTexEnvBits && index != -1; }
    int BuiltinIndex() const { return int(unsigned(index) & kIndexMask); }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

// Frees the name map and the built-in lookup lists (engine shutdown). The
// counter keeps counting: IDs are never reused in a process.
void FreePropertyNames();

// The text of an ID (FastPropertyName::GetName).
const char* GetPropertyNameText(int id);
