// Feeds arbitrary bytes to the serialized-file reader (as a whole file in
// memory blocks, every listed object read) and to the binary read transfer
// (as one object's data). Any crash, hang or out-of-bounds access is a fault.
//
// Materials as well: the bytes as one material's data (map counts, repeated
// and unknown property names straight from the input), and laid over a
// sample file holding a material, from a position the first two bytes choose,
// so that the damage lands inside a well-formed file. A material read must
// write back what it reads again (a fault otherwise).

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Serialize/Fuzz/FuzzMemoryBlocks.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr ClassID kFuzzClassID = 210;

// Element type of a vector in FuzzObject, so that a corrupt count or length can also occur inside
// a nested record.
struct FuzzRecord
{
    SInt16 m_Small = 0;
    std::string m_Text;
    std::vector<PPtr<Object>> m_References;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Small, "m_Small");
        // The SInt16 takes two bytes; aligning brings the text's length to a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_References, "m_References");
    }
};

// Holds one field of many container and value kinds, so that a single read takes arbitrary bytes
// through the matching transfer code for each.
class FuzzObject : public Object
{
    DECLARE_OBJECT_CLASS(FuzzObject, Object, kFuzzClassID, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    FuzzObject(MemLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass()
    {
        // Gives the registry a factory, through which Object::Produce can create this class from
        // its ID alone.
        RegisterDerivedClass<FuzzObject>(
            [](MemLabel label, ObjectCreationMode mode) -> Object*
            { return ConstructObjectWithLabel<FuzzObject>(label, mode, __FILE__, __LINE__); });
    }

    bool m_Flag = false;
    SInt32 m_Value = 0;
    std::string m_Name;
    dynamic_array<float> m_Samples;
    dynamic_array<Vector3f> m_Points;
    std::vector<std::string> m_Names;
    std::vector<FuzzRecord> m_Records;
    std::list<SInt16> m_List;
    std::map<std::string, std::vector<SInt32>> m_Map;
    std::set<PPtr<Object>> m_Set;
    std::vector<bool> m_Bools;
    std::vector<UInt8> m_Blob;
};

// The order of the calls is the byte layout, and the same body serves every transfer type, so
// moving a line changes what existing inputs mean.
template <class TransferFunction> void FuzzObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Samples, "m_Samples");
    transfer.Transfer(m_Points, "m_Points");
    transfer.Transfer(m_Names, "m_Names");
    transfer.Transfer(m_Records, "m_Records");
    transfer.Transfer(m_List, "m_List");
    // Two-byte elements can end off a four-byte boundary: three of them after a four-byte count
    // end at 10, aligned to 12.
    transfer.Align();
    transfer.Transfer(m_Map, "m_Map");
    transfer.Transfer(m_Set, "m_Set");
    transfer.Transfer(m_Bools, "m_Bools");
    transfer.Align();
    // Holds the current size for a write; on a read the header call replaces it with the stored
    // size.
    SInt32 blobSize = SInt32(m_Blob.size());
    transfer.TransferTypelessDataHeader(blobSize, "m_Blob");
    // Must come before the data call, since resizing can move the storage that m_Blob.data()
    // points to.
    if (transfer.IsReading())
        m_Blob.resize(std::size_t(blobSize));
    transfer.TransferTypelessData(blobSize, m_Blob.data());
}

IMPLEMENT_OBJECT_SERIALIZE(FuzzObject)

void CheckMaterialRoundTrip(Orvex::Material& material);

void FuzzWholeFile(const std::uint8_t* data, std::size_t size)
{
    // The bytes as web-stream memory blocks.
    std::vector<unsigned char> storage;
    // The blocks point into storage, which therefore has to outlive the file object.
    std::vector<unsigned char*> blocks = MakeFuzzMemoryBlocks(data, size, storage);

    SerializedFile file;
    // The lowest bit of the last input byte selects the option, so the fuzzer can reach both
    // modes: 0x03 turns it on, 0x02 leaves it off. An empty input has no last byte and takes 0.
    const int options = size > 0 && (data[size - 1] & 1) ? SerializedFile::kOptionBuiltinResources : 0;
    // Gets the true input size, not the padded one, so the padding does not count as file content.
    if (!file.InitializeMemoryBlocks("fuzz", blocks.data(), size, 0, options))
        return;
    int reads = 0;
    for (const ObjectTableEntry& entry : file.GetObjectTable())
    {
        // Bounds the work for one input, however many entries its object table lists.
        if (++reads > 64)
            break;
        Object* object = nullptr;
        bool changed = false;
        file.ReadObject(entry.localIdentifierInFile, 0, kCreateObjectDefault, true, nullptr, &changed, object);
        // An object that was not read stays null, and dynamic_cast then gives null too, so only
        // real materials are checked.
        if (auto* material = dynamic_cast<Orvex::Material*>(object))
            CheckMaterialRoundTrip(*material);
        DestroySingleObject(object);
    }
}

// Built once at start-up and then only copied, so each input damages a fresh sample.
std::vector<UInt8> gMaterialFile;

// The caller owns the result and must release it with DestroySingleObject.
Orvex::Material* NewMaterial()
{
    return static_cast<Orvex::Material*>(Object::Produce(kClassIDMaterial, 0, kMemBaseObject, kCreateObjectDefault));
}

std::vector<UInt8> WriteObject(Object& object)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    object.VirtualRedirectTransfer(transfer);
    // Has to run before the bytes are copied out, since it brings the array to its final length.
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

void ReadObjectData(Object& object, const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    // The view refers to the caller's bytes without copying them, so they must stay alive until
    // EndRead. The casts only satisfy the mutable parameter types; the bytes serve as a read
    // source.
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    object.VirtualRedirectTransfer(transfer);
    transfer.EndRead();
}

// A material of two textures, three floats and two colours, in a file.
std::vector<UInt8> MakeMaterialFile()
{
    Orvex::Material* material = NewMaterial();
    material->SetName("Sample");
    Orvex::OrvexPropertySheet& saved = material->GetSavedProperties();
    // Indexing inserts the entry; only the named member is set and the rest of the texture entry
    // keeps its defaults.
    saved.m_TexEnvs[FastPropertyName("_MainTex")].m_Scale = Vector2f(2.0F, 2.0F);
    saved.m_TexEnvs[FastPropertyName("_BumpMap")].m_Offset = Vector2f(0.5F, 0.0F);
    saved.m_Floats[FastPropertyName("_Shininess")] = 0.7F;
    saved.m_Floats[FastPropertyName("_Cutoff")] = 0.5F;
    saved.m_Floats[FastPropertyName("_Parallax")] = 0.02F;
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0F, 0.5F, 0.25F, 1.0F);
    saved.m_Colors[FastPropertyName("_SpecColor")] = ColorRGBAf(0.5F, 0.5F, 0.5F, 1.0F);
    SerializedFileWriter writer;
    writer.AddObject(1, *material);
    // The material is gone before WriteToMemory runs, which relies on AddObject having taken all
    // it needs.
    DestroySingleObject(material);
    return writer.WriteToMemory();
}

// The material as read must write the bytes it writes after reading those.
void CheckMaterialRoundTrip(Orvex::Material& material)
{
    // Compares two written forms rather than the fuzzed input, because damaged input need not
    // match what a material writes, for example when it repeats a property name.
    const std::vector<UInt8> first = WriteObject(material);
    Orvex::Material* again = NewMaterial();
    ReadObjectData(*again, first.data(), first.size());
    const bool same = WriteObject(*again) == first;
    // Released before the result is tested, so the cleanup does not depend on the outcome.
    DestroySingleObject(again);
    if (!same)
        __builtin_trap();
}

void FuzzMaterialData(const std::uint8_t* data, std::size_t size)
{
    Orvex::Material* material = NewMaterial();
    ReadObjectData(*material, data, size);
    CheckMaterialRoundTrip(*material);
    DestroySingleObject(material);
}

void FuzzMaterialFile(const std::uint8_t* data, std::size_t size)
{
    // Two bytes are needed for the position. With exactly two, nothing is overwritten and the
    // intact sample is read.
    if (size < 2)
        return;
    std::vector<UInt8> file = gMaterialFile;
    // The bytes form a little-endian number, reduced to a position inside the sample: 0x10 and
    // 0x02 give 528, which in a file of 400 bytes becomes 128. The sample must not be empty, or
    // the modulo would divide by zero.
    const std::size_t at = (std::size_t(data[0]) | std::size_t(data[1]) << 8) % file.size();
    const std::size_t length = size - 2;
    // A patch running past the end lengthens the file: 20 bytes at 390 in a file of 400 make it
    // 410.
    if (at + length > file.size())
        file.resize(at + length);
    std::memcpy(file.data() + at, data + 2, length);
    FuzzWholeFile(file.data(), file.size());
}

void FuzzObjectData(const std::uint8_t* data, std::size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<std::uint8_t*>(data), const_cast<std::uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    // Bypasses the file layer, so the input's first byte is already the first byte of the object's
    // data and no valid header is needed.
    FuzzObject* object =
        static_cast<FuzzObject*>(Object::Produce(kFuzzClassID, 0, kMemBaseObject, kCreateObjectDefault));
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    object->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    DestroySingleObject(object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    // Both classes are registered before the registry is initialized, and the sample is built last
    // because it produces a material through that registry.
    Object::RegisterClassIDCallbacks(kFuzzClassID, &FuzzObject::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDMaterial, &Orvex::Material::RegisterClass, nullptr, nullptr);
    Object::InitializeClassRegistry();
    gMaterialFile = MakeMaterialFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same bytes go through four independent entry points, so one input can count as whole
    // file, object data, material data or patch.
    FuzzWholeFile(data, size);
    FuzzObjectData(data, size);
    FuzzMaterialData(data, size);
    FuzzMaterialFile(data, size);
    return 0;
}
