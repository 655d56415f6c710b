/*
 * Keeps the tag and layer names in tables shared by the whole process, not in the TagManager
 * object, so the lookups work without an instance. Reading a file resets the tables to the
 * built-in names and then adds the project's own; writing collects them back out. Tags are held in
 * two maps, one for each lookup direction, and the first registration of a key wins in each. Layer
 * names sit in an array indexed by layer. Nothing here locks, so changes must not overlap with
 * lookups on other threads.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>

namespace
{
std::map<std::string, int> gTagNameToNumber;
std::map<int, std::string> gTagNumberToName;
// Only used to find duplicate layer names.
std::map<std::string, int> gLayerNameToIndex;
std::string gLayerNames[kLayerCount];

// Field names of the layer names, by layer index.
const char* const kLayerFieldNames[kLayerCount] = {
    "Builtin Layer 0", "Builtin Layer 1", "Builtin Layer 2", "Builtin Layer 3", "Builtin Layer 4", "Builtin Layer 5",
    "Builtin Layer 6", "Builtin Layer 7", "User Layer 8",    "User Layer 9",    "User Layer 10",   "User Layer 11",
    "User Layer 12",   "User Layer 13",   "User Layer 14",   "User Layer 15",   "User Layer 16",   "User Layer 17",
    "User Layer 18",   "User Layer 19",   "User Layer 20",   "User Layer 21",   "User Layer 22",   "User Layer 23",
    "User Layer 24",   "User Layer 25",   "User Layer 26",   "User Layer 27",   "User Layer 28",   "User Layer 29",
    "User Layer 30",   "User Layer 31",
};

const std::string& EmptyName()
{
    // Static because lookups return names by reference; a local string would be gone by the time
    // the caller reads it.
    static const std::string empty;
    return empty;
}

// Registration messages are plain log entries that name the tag manager.
void LogRegistration(const std::string& message)
{
    // Names can be registered before a tag manager exists; the message then carries context 0.
    GameManager* tagManager = GetGameManagerIfExists(ManagerContext::kTagManager);
    const InstanceID context = tagManager != nullptr ? tagManager->GetInstanceID() : 0;
    LogMessageString(message, 0, __FILE__, __LINE__, kLogEngineLog, context, 0);
}
} // namespace

TagManager::TagManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

TagManager::~TagManager() = default;

void TagManager::RegisterDefaultTagsAndLayers()
{
    // Registration keeps existing entries, so without clearing first the old names would survive
    // and each default would be logged as a duplicate.
    gTagNameToNumber.clear();
    gTagNumberToName.clear();
    gLayerNameToIndex.clear();
    for (std::string& name : gLayerNames)
        name.clear();

    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");

    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
}

std::vector<std::string> TagManager::CollectProjectTagsForWriting()
{
    std::vector<std::string> tags;
    // The map is ordered by number, so this walks the project range in ascending order and skips
    // the built-in tags below it.
    for (std::map<int, std::string>::const_iterator it = gTagNumberToName.lower_bound(kFirstProjectTag);
         it != gTagNumberToName.end() && it->first <= kLastProjectTag; ++it)
        tags.push_back(it->second);
    // The list ends with an empty entry: no tags give {""}, and {"A", "B"} gives {"A", "B", ""}. A
    // list already ending in an empty name is left alone, so repeated reading and writing does not
    // lengthen it.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::CollectLayerNames(std::string (&layers)[kLayerCount])
{
    for (int layer = 0; layer < kLayerCount; ++layer)
        layers[layer] = gLayerNames[layer];
}

void TagManager::ApplyReadTagsAndLayers(const std::vector<std::string>& tags, const std::string (&layers)[kLayerCount])
{
    // Built-in names go in first so that they win a clash: after a project tag "Player" is read,
    // StringToTag("Player") still gives 6.
    RegisterDefaultTagsAndLayers();
    // A tag's number comes from its position, so empty entries are registered too and hold their
    // place.
    for (size_t index = 0; index < tags.size(); ++index)
        RegisterDefaultTag(kFirstProjectTag + int(index), tags[index]);
    // Starts at the first project layer; names the file holds for lower layers are ignored in
    // favour of the built-in ones.
    for (int layer = kFirstProjectLayer; layer < kLayerCount; ++layer)
        RegisterDefaultLayer(layer, layers[layer]);
}

const char* TagManager::GetLayerFieldName(int layer)
{
    // No range check: layer must be from 0 to kLayerCount - 1.
    return kLayerFieldNames[layer];
}

static Object* ProduceTagManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<TagManager>(label, mode, __FILE__, __LINE__);
}

void TagManager::RegisterClass()
{
    RegisterDerivedClass<TagManager>(&ProduceTagManager);
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)

void RegisterDefaultTag(int tag, const std::string& name)
{
    // insert leaves an existing entry alone, so a repeated name keeps its first number, while the
    // new number still gets the name below. Empty names may repeat without a message.
    if (!gTagNameToNumber.insert(std::make_pair(name, tag)).second && !name.empty())
        LogRegistration("Default GameObject Tag: " + name + " already registered");
    if (!gTagNumberToName.insert(std::make_pair(tag, name)).second)
        LogRegistration("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterDefaultLayer(int layer, const std::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    // A repeated name is reported but still given to this layer if its slot is free, so two layers
    // can share a name.
    if (!gLayerNameToIndex.insert(std::make_pair(name, layer)).second && !name.empty())
        LogRegistration("Default GameObject BitMask: " + name + " already registered");
    // An empty string marks a free slot; a layer that already has a name keeps it.
    if (!gLayerNames[layer].empty())
    {
        LogRegistration("Default GameObject BitMask for name: " + name + " already registered");
        return;
    }
    gLayerNames[layer] = name;
}

const std::string& TagToString(int tag)
{
    std::map<int, std::string>::const_iterator found = gTagNumberToName.find(tag);
    // The reference points into the map and is invalid once the tables are reset; copy the name to
    // keep it longer.
    return found != gTagNumberToName.end() ? found->second : EmptyName();
}

int StringToTag(const std::string& name)
{
    std::map<std::string, int>::const_iterator found = gTagNameToNumber.find(name);
    // -1 means unknown; 0 cannot serve for that, as it is the number of "Untagged".
    return found != gTagNameToNumber.end() ? found->second : -1;
}

int GetDefaultLayer()
{
    return 0;
}

const std::string& LayerToString(int layer)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyName();
    }
    // An unnamed layer gives an empty string, as does an index out of range, but without the
    // error.
    return gLayerNames[layer];
}
