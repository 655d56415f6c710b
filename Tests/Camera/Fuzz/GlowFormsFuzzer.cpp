// Reads arbitrary bytes as the stored form of a flare asset (its texture
// reference, layout and list of sprite elements), of a lens flare source or
// of a halo component, then, for a flare, draws it as the flare pass does,
// so that every stored layout and image index is turned into texture
// coordinates and vertices. A crash, hang or out-of-bounds access is a
// fault, and so is a record that does not write back what it read again.
//
// Layout of an input: byte 0 picks the form (bits 0-1: 0 or 3 flare, 1 lens
// flare, 2 halo) and the feeding (bit 2 clear: the rest is the record; set:
// the rest, after two bytes giving a position, is laid over a sample record
// of the form there, so that the damage lands inside a well-formed record).

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Support/StoredForms.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<Object> Make(int form)
{
    std::unique_ptr<Object> object;
    if (form == 1)
        object = std::make_unique<LensFlare>(kMemBaseObject, kCreateObjectDefault);
    else if (form == 2)
        object = std::make_unique<Halo>(kMemBaseObject, kCreateObjectDefault);
    else
        object = std::make_unique<Flare>(kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

std::vector<UInt8> gSamples[3];
GfxDeviceNull* gDevice = nullptr;

std::vector<UInt8> MakeSample(int form)
{
    std::unique_ptr<Object> object = Make(form);
    if (Flare* flare = dynamic_cast<Flare*>(object.get()))
    {
        flare->SetName("Sun");
        flare->SetTextureLayout(1);
        flare->GetElements().resize(3);
        flare->GetElements()[1].m_ImageIndex = 4;
        flare->GetElements()[1].m_Position = 2.0F;
        flare->GetElements()[2].m_Rotate = true;
    }
    return WriteStoredForm(*object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    gDevice = new GfxDeviceNull();
    SetGfxDevice(gDevice);
    for (int form = 0; form < 3; ++form)
        gSamples[form] = MakeSample(form);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int form = (data[0] & 3) == 3 ? 0 : data[0] & 3;
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 4) != 0, gSamples[form], record))
        return 0;

    std::unique_ptr<Object> object = Make(form);
    ReadStoredForm(*object, record);
    if (Flare* flare = dynamic_cast<Flare*>(object.get()))
    {
        flare->AfterLoad(kAfterLoadFromDisk);
        const ChannelBinding binding;
        flare->Render(Vector3f(0.3F, -0.2F, -5.0F), 0.75F, ColorRGBAf(1.0F, 0.5F, 0.25F, 1.0F), binding);
        flare->Render(Vector3f(0.0F, 0.0F, -1.0F), 1.0F, ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F), binding);
    }
    const std::vector<UInt8> first = WriteStoredForm(*object);
    std::unique_ptr<Object> again = Make(form);
    ReadStoredForm(*again, first);
    if (WriteStoredForm(*again) != first)
        __builtin_trap();
    return 0;
}
