#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <string>
#include <vector>

// Tag numbers of the project's own tags start here, in the order of the
// serialized list; built-in tags are below 8.
constexpr int kFirstProjectTag = 20000;
// The highest tag number written back.
constexpr int kLastProjectTag = 30000;
constexpr int kLayerCount = 32;
// Layers below this are built in; the others belong to the project.
constexpr int kFirstProjectLayer = 8;

// Carries the project's tag and layer names through serialization. The names
// themselves live in process-wide tables that hold the built-ins from start-up;
// reading a tag manager replaces every project tag and layer in one step.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager, kClassIDTagManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    TagManager(MemLabel label, ObjectCreationMode mode);
    ~TagManager() override;

    // Clears all tags and layer names, then registers the built-ins.
    static void RegisterDefaultTagsAndLayers();

    static void RegisterClass();

private:
    // The names of tags 20000 to 30000 in ascending number, with an empty name
    // appended when the list is empty or its last name is not.
    static std::vector<std::string> CollectProjectTagsForWriting();
    static void CollectLayerNames(std::string (&layers)[kLayerCount]);
    // Registers what was read: the built-ins first, then the project's tags
    // and layers 8-31 (names read for the built-in layers are ignored).
    static void ApplyReadTagsAndLayers(const std::vector<std::string>& tags, const std::string (&layers)[kLayerCount]);
    static const char* GetLayerFieldName(int layer);
};

// "tags" (the project's tag names, always ending with an empty name when
// written), then one name per layer.
template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    std::string layers[kLayerCount];
    if (transfer.IsWriting())
    {
        tags = CollectProjectTagsForWriting();
        CollectLayerNames(layers);
    }

    transfer.Transfer(tags, "tags", kDebugPropertyMask);
    for (int layer = 0; layer < kLayerCount; ++layer)
        transfer.Transfer(layers[layer], GetLayerFieldName(layer),
                          layer < kFirstProjectLayer ? kNotEditableMask : kNoTransferFlags);

    if (transfer.IsReading())
        ApplyReadTagsAndLayers(tags, layers);
}

// Registers a tag number and name; the first registration of either stays,
// a repeated one is logged.
void RegisterDefaultTag(int tag, const std::string& name);
// Names a layer; the first name of a layer stays, a repeated one is logged.
void RegisterDefaultLayer(int layer, const std::string& name);
// Empty for a number without a name.
const std::string& TagToString(int tag);
// -1 when no tag has the name.
int StringToTag(const std::string& name);
// The layer a game object takes when it is reset.
int GetDefaultLayer();
// Logs and gives an empty name for an index of 32 or more.
const std::string& LayerToString(int layer);
