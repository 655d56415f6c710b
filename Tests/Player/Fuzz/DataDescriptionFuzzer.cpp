// Feeds arbitrary text to the data builder's description reader, which takes
// descriptions as untrusted input: every input must end as a description or
// as a DataError. Any other exception, crash, hang or out-of-bounds access is
// a fault. The text is read both as an ordinary file and as "mainData" (whose
// hierarchies number from 19). A description whose objects are all meshes
// (the readable mesh form) is also built: the builder makes each mesh through
// its editing operations and must take any geometry the reader accepted. So is
// a description of fonts and their textures (the readable glyph form): the
// builder must take any glyph pictures the reader accepted. NUL bytes (which
// JSON text never holds) split an input into up to three descriptions: the
// last is the one read, those before it the build's "prefabs.assets" and
// "shapes.assets" (which the first may copy from); without a NUL the text is
// also "prefabs.assets", so its copies of "prefabs.assets" copy from itself
// and must be refused as a loop. Descriptions of game objects and Transforms only (copies
// included) and of audio clips only (the tone and note forms) are built too.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/DataFileBuilder.h"
#include "tools/DataBuilder/DescriptionSet.h"

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    std::vector<std::string> parts(1);
    for (std::size_t index = 0; index < size; ++index)
    {
        if (data[index] == 0 && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back().push_back(char(data[index]));
    }
    const std::string& text = parts.back();
    for (const char* path : {"fuzz/level0.json", "fuzz/mainData.json"})
    {
        try
        {
            DescriptionSet set;
            set.AddText("fuzz/prefabs.assets.json", parts.front());
            if (parts.size() == 3)
                set.AddText("fuzz/shapes.assets.json", parts[1]);
            set.AddText(path, text);
            const FileDescription& description = set.Get(path);
            const auto only = [&description](std::initializer_list<const char*> classes)
            {
                return !description.objects.empty() &&
                       std::all_of(
                           description.objects.begin(), description.objects.end(),
                           [classes](const ObjectDescription& object)
                           { return std::find(classes.begin(), classes.end(), object.className) != classes.end(); });
            };
            if (only({"Mesh"}) || only({"Font", "Texture2D"}) || only({"GameObject", "Transform"}) ||
                only({"AudioClip"}))
                BuildSerializedFile(description);
        }
        catch (const DataError&)
        {
        }
    }
    return 0;
}
