// Feeds arbitrary text to the data builder's description reader, which takes
// descriptions as untrusted input: every input must end as a description or
// as a DataError. Any other exception, crash, hang or out-of-bounds access is
// a fault. The text is read both as an ordinary file and as "mainData" (whose
// hierarchies number from 19). A description whose objects are all meshes
// (the readable mesh form) is also built: the builder makes each mesh through
// its editing operations and must take any geometry the reader accepted. So is
// a description of fonts and their textures (the readable glyph form): the
// builder must take any glyph pictures the reader accepted.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/DataFileBuilder.h"

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* path : {"fuzz/level0.json", "fuzz/mainData.json"})
    {
        try
        {
            const FileDescription description = ParseFileDescription(text, path);
            const auto only = [&description](std::initializer_list<const char*> classes)
            {
                return !description.objects.empty() &&
                       std::all_of(
                           description.objects.begin(), description.objects.end(),
                           [classes](const ObjectDescription& object)
                           { return std::find(classes.begin(), classes.end(), object.className) != classes.end(); });
            };
            if (only({"Mesh"}) || only({"Font", "Texture2D"}))
                BuildSerializedFile(description);
        }
        catch (const DataError&)
        {
        }
    }
    return 0;
}
