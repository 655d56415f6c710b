#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Serialize/Fuzz/FuzzMemoryBlocks.h"

#include <cstdint>
#include <vector>

// The objects of fuzz input read as a serialized file: the first 64 listed
// objects (null where one could not be read); none when the file is refused.
inline std::vector<Object*> ReadFuzzFileObjects(const std::uint8_t* data, std::size_t size)
{
    // The bytes as web-stream memory blocks.
    std::vector<unsigned char> storage;
    std::vector<unsigned char*> blocks = MakeFuzzMemoryBlocks(data, size, storage);
    std::vector<Object*> objects;
    SerializedFile file;
    if (!file.InitializeMemoryBlocks("fuzz", blocks.data(), size, 0, 0))
        return objects;
    for (const ObjectTableEntry& entry : file.GetObjectTable())
    {
        if (objects.size() >= 64)
            break;
        Object* object = nullptr;
        bool changed = false;
        file.ReadObject(entry.localIdentifierInFile, 0, kCreateObjectDefault, true, nullptr, &changed, object);
        objects.push_back(object);
    }
    return objects;
}

// Script assets wake up as after a load (binding their stored names), use
// (when given) sees every object, then a behaviour is destroyed before the
// scripts it may use.
inline void WakeUseAndDestroy(std::vector<Object*>& objects, void (*use)(Object*) = nullptr)
{
    for (Object* object : objects)
    {
        if (object != nullptr && object->GetClassID() == kClassIDMonoScript)
            object->AfterLoad(kAfterLoadFromDisk);
    }
    if (use != nullptr)
    {
        for (Object* object : objects)
            use(object);
    }
    for (Object*& object : objects)
    {
        if (object != nullptr && object->GetClassID() != kClassIDMonoScript)
        {
            DestroySingleObject(object);
            object = nullptr;
        }
    }
    for (Object* object : objects)
        DestroySingleObject(object);
}
