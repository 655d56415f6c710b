// Reads arbitrary bytes as a procedural material's record: the material's
// fields, then the package, size, textures and inputs (strings, sets of
// texture identifiers, choice lists). The first byte picks the form: even
// feeds the rest as the record; odd lays the rest over a sample record from
// a position the next two bytes choose, so that the damage lands inside a
// well-formed record. A crash, hang or out-of-bounds access is a fault, and
// so is a record that does not write back what it reads again.

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Tests/Support/StoredForms.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
using Orvex::ProceduralMaterial;

std::vector<UInt8> gSample;

std::vector<UInt8> Write(ProceduralMaterial& material)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    material.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

void Read(ProceduralMaterial& material, const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    material.VirtualRedirectTransfer(transfer);
    transfer.EndRead();
}

std::vector<UInt8> MakeSample()
{
    ProceduralMaterial material(kMemBaseObject, kCreateObjectDefault);
    material.SetName("Bricks");
    material.GetSavedProperties().m_Floats[FastPropertyName("_Shininess")] = 0.5F;
    material.m_Width = 512;
    material.m_Height = 256;
    material.m_Textures.resize(2);
    material.m_Inputs.resize(2);
    material.m_Inputs[0].name = "Brick_Size";
    material.m_Inputs[0].group = "Shape";
    material.m_Inputs[0].alteredTexturesUID = {3, 5, 9};
    material.m_Inputs[0].enumValues = {{1, "Small"}, {2, "Large"}};
    material.m_Inputs[1].name = "Tint";
    material.m_Inputs[1].alteredTexturesUID = {7};
    material.m_Flags = 0x12;
    return Write(material);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    gSample = MakeSample();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, size > 0 && (data[0] & 1) != 0, gSample, record))
        return 0;
    ProceduralMaterial material(kMemBaseObject, kCreateObjectDefault);
    Read(material, record.data(), record.size());
    const std::vector<UInt8> first = Write(material);
    ProceduralMaterial again(kMemBaseObject, kCreateObjectDefault);
    Read(again, first.data(), first.size());
    if (Write(again) != first)
        __builtin_trap();
    return 0;
}
