#include "tools/DataBuilder/DataDescription.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/FontGlyphs.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

namespace
{
using nlohmann::json;

// Deeper hierarchies are refused: expanding them would exhaust the stack.
const int kMaximumHierarchyDepth = 256;

// "mainData" keeps local IDs 1 to 18 for the global manager slots (slot s at
// s + 1): a scene object there would be read as a manager at start-up, and
// each manager added would move the scene objects. Its hierarchies start above.
const SInt32 kMainDataFirstSceneID = 19;

// A mesh's vertex count must fit its 16-bit indices.
const std::size_t kMaximumMeshVertices = 65535;

// Fields the hierarchy expansion fills itself.
const std::vector<const char*> kGameObjectLinkFields = {"m_Component", "m_Name", "m_IsActive", "m_Layer", "m_Tag"};
const std::vector<const char*> kComponentLinkFields = {"m_GameObject", "m_Father", "m_Children"};

const json& RequireObject(const json& value, const std::string& where)
{
    if (!value.is_object())
        throw DataError(where, "expected an object.");
    return value;
}

const json& RequireArray(const json& value, const std::string& where)
{
    if (!value.is_array())
        throw DataError(where, "expected an array.");
    return value;
}

std::string RequireString(const json& value, const std::string& where)
{
    if (!value.is_string() || value.get<std::string>().empty())
        throw DataError(where, "expected a non-empty string.");
    return value.get<std::string>();
}

SInt32 RequireLocalID(const json& value, const std::string& where)
{
    if (!value.is_number_integer() || value.get<long long>() <= 0 ||
        value.get<long long>() > std::numeric_limits<SInt32>::max())
        throw DataError(where, "expected a local ID, a whole number above 0.");
    return SInt32(value.get<long long>());
}

// The optional "script" of an object: only a script behaviour has one.
ScriptClassDescription TakeScriptClass(const json& owner, const std::string& className, const std::string& where)
{
    ScriptClassDescription script;
    if (!owner.contains("script"))
        return script;
    const std::string scriptWhere = where + ".script";
    if (className != "MonoBehaviour")
        throw DataError(scriptWhere, "only a \"MonoBehaviour\" names a script class.");
    const json& value = RequireObject(owner.at("script"), scriptWhere);
    CheckDescriptionKeys(value, {"assembly", "namespace", "class"}, scriptWhere);
    if (!value.contains("assembly") || !value.contains("class"))
        throw DataError(scriptWhere, "a script class needs its \"assembly\" and its \"class\".");
    script.assembly = RequireString(value.at("assembly"), scriptWhere + ".assembly");
    script.className = RequireString(value.at("class"), scriptWhere + ".class");
    if (value.contains("namespace"))
    {
        if (!value.at("namespace").is_string())
            throw DataError(scriptWhere + ".namespace", "expected a string.");
        script.nameSpace = value.at("namespace").get<std::string>();
    }
    return script;
}

std::vector<Vector3f> TakeVectors(const json& value, const std::string& where)
{
    const json& list = RequireArray(value, where);
    std::vector<Vector3f> vectors;
    vectors.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index)
    {
        const std::string elementWhere = where + "[" + std::to_string(index) + "]";
        const json& element = list[index];
        const auto isFloat = [](const json& number)
        {
            return number.is_number() && std::isfinite(number.get<double>()) &&
                   std::fabs(number.get<double>()) <= double(std::numeric_limits<float>::max());
        };
        if (!element.is_array() || element.size() != 3 || !std::all_of(element.begin(), element.end(), isFloat))
            throw DataError(elementWhere, "expected three finite numbers [x, y, z].");
        vectors.emplace_back(float(element[0].get<double>()), float(element[1].get<double>()),
                             float(element[2].get<double>()));
    }
    return vectors;
}

// The optional "tone" of an object: only an AudioClip has one.
ToneDescription TakeTone(const json& owner, const std::string& className, const std::string& where)
{
    ToneDescription tone;
    if (!owner.contains("tone"))
        return tone;
    const std::string toneWhere = where + ".tone";
    if (className != "AudioClip")
        throw DataError(toneWhere, "only an \"AudioClip\" describes a tone.");
    const json& value = RequireObject(owner.at("tone"), toneWhere);
    CheckDescriptionKeys(value, {"frequency", "seconds", "rate", "amplitude"}, toneWhere);
    const auto number = [&value, &toneWhere](const char* key, double low, double high, bool lowIncluded)
    {
        const std::string keyWhere = toneWhere + "." + key;
        if (!value.contains(key))
            throw DataError(toneWhere, std::string("a tone needs its \"") + key + "\".");
        const json& element = value.at(key);
        const double number = element.is_number() ? element.get<double>() : std::nan("");
        if (!std::isfinite(number) || number > high || number < low || (!lowIncluded && number == low))
            throw DataError(keyWhere, "expected a number from " + std::to_string(low) + (lowIncluded ? "" : " (excluded)") +
                                          " to " + std::to_string(high) + ".");
        return number;
    };
    tone.present = true;
    const json& rate = value.contains("rate") ? value.at("rate") : json();
    if (!rate.is_number_integer() || rate.get<long long>() < 8000 || rate.get<long long>() > 192000)
        throw DataError(toneWhere + ".rate", "expected a whole number of frames a second from 8000 to 192000.");
    tone.rate = int(rate.get<long long>());
    tone.frequency = number("frequency", 0.0, tone.rate / 2.0, false);
    tone.seconds = number("seconds", 0.0, 60.0, false);
    tone.amplitude = number("amplitude", 0.0, 1.0, true);
    return tone;
}

// The optional "mesh" of an object: only a Mesh has one.
MeshDescription TakeMesh(const json& owner, const std::string& className, const std::string& where)
{
    MeshDescription mesh;
    if (!owner.contains("mesh"))
        return mesh;
    const std::string meshWhere = where + ".mesh";
    if (className != "Mesh")
        throw DataError(meshWhere, "only a \"Mesh\" describes its geometry.");
    const json& value = RequireObject(owner.at("mesh"), meshWhere);
    CheckDescriptionKeys(value, {"positions", "normals", "subMeshes"}, meshWhere);
    if (!value.contains("positions") || !value.contains("subMeshes"))
        throw DataError(meshWhere, "a mesh needs its \"positions\" and its \"subMeshes\".");
    mesh.present = true;
    mesh.positions = TakeVectors(value.at("positions"), meshWhere + ".positions");
    if (mesh.positions.size() > kMaximumMeshVertices)
        throw DataError(meshWhere + ".positions", "a mesh holds at most " + std::to_string(kMaximumMeshVertices) +
                                                      " vertices; " + std::to_string(mesh.positions.size()) +
                                                      " are given.");
    if (value.contains("normals"))
    {
        mesh.normals = TakeVectors(value.at("normals"), meshWhere + ".normals");
        if (mesh.normals.size() != mesh.positions.size())
            throw DataError(meshWhere + ".normals", "expected one normal per position (" +
                                                        std::to_string(mesh.positions.size()) + "), not " +
                                                        std::to_string(mesh.normals.size()) + ".");
    }
    const json& subMeshes = RequireArray(value.at("subMeshes"), meshWhere + ".subMeshes");
    for (std::size_t subMesh = 0; subMesh < subMeshes.size(); ++subMesh)
    {
        const std::string subMeshWhere = meshWhere + ".subMeshes[" + std::to_string(subMesh) + "]";
        const json& triangles = RequireArray(subMeshes[subMesh], subMeshWhere);
        if (triangles.size() % 3 != 0)
            throw DataError(subMeshWhere, "expected whole triangles, three indices each; " +
                                              std::to_string(triangles.size()) + " indices are given.");
        std::vector<UInt32> indices;
        indices.reserve(triangles.size());
        for (std::size_t index = 0; index < triangles.size(); ++index)
        {
            const std::string indexWhere = subMeshWhere + "[" + std::to_string(index) + "]";
            const json& element = triangles[index];
            if (!element.is_number_integer() || element.get<long long>() < 0)
                throw DataError(indexWhere, "expected a vertex index, a whole number from 0.");
            const long long vertex = element.get<long long>();
            if (vertex >= (long long)mesh.positions.size())
                throw DataError(indexWhere, "the index " + std::to_string(vertex) + " is past the mesh's " +
                                                std::to_string(mesh.positions.size()) + " vertices.");
            indices.push_back(UInt32(vertex));
        }
        mesh.subMeshes.push_back(std::move(indices));
    }
    return mesh;
}

// The fields given for an object; link fields the expansion owns are refused.
json TakeFields(const json& owner, const char* key, const std::vector<const char*>& reserved, const std::string& where)
{
    if (!owner.contains(key))
        return json::object();
    const json& fields = RequireObject(owner.at(key), where + "." + key);
    for (const char* field : reserved)
    {
        if (fields.contains(field))
            throw DataError(where + "." + key + "." + field,
                            "this field is filled in from the description's structure and its own keys; leave it out.");
    }
    return fields;
}

// Expands game-object hierarchies into plain objects.
class HierarchyExpander
{
public:
    // Automatic ids start at firstID and explicit ones below it are refused.
    HierarchyExpander(std::vector<ObjectDescription>& objects, std::set<SInt32>& usedIDs, SInt32 firstID)
        : m_Objects(objects), m_UsedIDs(usedIDs), m_FirstID(firstID), m_NextID(firstID)
    {
    }

    // First pass: reserves every explicit id so that automatic ids avoid them.
    void ReserveIDs(const json& gameObject, const std::string& where, int depth = 1)
    {
        if (depth > kMaximumHierarchyDepth)
            throw DataError(where, "the hierarchy is nested deeper than " + std::to_string(kMaximumHierarchyDepth) +
                                       " game objects.");
        RequireObject(gameObject, where);
        CheckDescriptionKeys(
            gameObject,
            {"id", "transformID", "name", "active", "layer", "tag", "fields", "transform", "components", "children"},
            where);
        if (gameObject.contains("id"))
            Reserve(RequireLocalID(gameObject.at("id"), where + ".id"), where + ".id");
        if (gameObject.contains("transformID"))
            Reserve(RequireLocalID(gameObject.at("transformID"), where + ".transformID"), where + ".transformID");
        if (gameObject.contains("components"))
        {
            const json& components = RequireArray(gameObject.at("components"), where + ".components");
            for (std::size_t index = 0; index < components.size(); ++index)
            {
                const std::string componentWhere = where + ".components[" + std::to_string(index) + "]";
                RequireObject(components[index], componentWhere);
                CheckDescriptionKeys(components[index], {"id", "class", "script", "fields"}, componentWhere);
                if (components[index].contains("id"))
                    Reserve(RequireLocalID(components[index].at("id"), componentWhere + ".id"), componentWhere + ".id");
            }
        }
        if (gameObject.contains("children"))
        {
            const json& children = RequireArray(gameObject.at("children"), where + ".children");
            for (std::size_t index = 0; index < children.size(); ++index)
                ReserveIDs(children[index], where + ".children[" + std::to_string(index) + "]", depth + 1);
        }
    }

    // Second pass: makes the objects; returns the game object's Transform ID.
    SInt32 Expand(const json& gameObject, SInt32 fatherTransformID, const std::string& where)
    {
        const SInt32 gameObjectID = TakeID(gameObject, "id");
        const SInt32 transformID = TakeID(gameObject, "transformID");

        ObjectDescription gameObjectEntry;
        gameObjectEntry.localID = gameObjectID;
        gameObjectEntry.className = "GameObject";
        gameObjectEntry.where = where;
        gameObjectEntry.fields = TakeFields(gameObject, "fields", kGameObjectLinkFields, where);
        if (gameObject.contains("name"))
        {
            if (!gameObject.at("name").is_string())
                throw DataError(where + ".name", "expected a string.");
            gameObjectEntry.fields["m_Name"] = gameObject.at("name");
        }
        gameObjectEntry.fields["m_IsActive"] = gameObject.value("active", json(true));
        if (gameObject.contains("layer"))
            gameObjectEntry.fields["m_Layer"] = gameObject.at("layer");
        if (gameObject.contains("tag"))
            gameObjectEntry.fields["m_Tag"] = gameObject.at("tag");

        json componentList = json::array();
        componentList.push_back(json::array({int(kClassIDTransform), transformID}));

        // The Transform, with the links to its game object and father; the
        // children are added once their Transforms have IDs.
        ObjectDescription transformEntry;
        transformEntry.localID = transformID;
        transformEntry.className = "Transform";
        transformEntry.where = where + ".transform";
        transformEntry.fields = TakeFields(gameObject, "transform", kComponentLinkFields, where);
        transformEntry.fields["m_GameObject"] = gameObjectID;
        transformEntry.fields["m_Father"] = fatherTransformID != 0 ? json(fatherTransformID) : json(nullptr);

        std::vector<ObjectDescription> components;
        if (gameObject.contains("components"))
        {
            const json& list = gameObject.at("components");
            for (std::size_t index = 0; index < list.size(); ++index)
            {
                const std::string componentWhere = where + ".components[" + std::to_string(index) + "]";
                const json& component = list[index];
                if (!component.contains("class"))
                    throw DataError(componentWhere, "a component needs its \"class\".");
                ObjectDescription entry;
                entry.localID = TakeID(component, "id");
                entry.className = RequireString(component.at("class"), componentWhere + ".class");
                entry.where = componentWhere;
                entry.fields = TakeFields(component, "fields", kComponentLinkFields, componentWhere);
                entry.script = TakeScriptClass(component, entry.className, componentWhere);
                entry.fields["m_GameObject"] = gameObjectID;
                const ClassID classID = Object::StringToClassID(entry.className);
                if (!IsDerivedFromClassID(classID, kClassIDComponent))
                    throw DataError(componentWhere + ".class", "'" + entry.className + "' is not a component class.");
                if (classID == kClassIDTransform)
                    throw DataError(componentWhere + ".class",
                                    "every game object has its Transform already; give its fields in \"transform\".");
                componentList.push_back(json::array({int(classID), entry.localID}));
                components.push_back(std::move(entry));
            }
        }
        gameObjectEntry.fields["m_Component"] = std::move(componentList);

        json children = json::array();
        if (gameObject.contains("children"))
        {
            const json& list = gameObject.at("children");
            for (std::size_t index = 0; index < list.size(); ++index)
                children.push_back(
                    Expand(list[index], transformID, where + ".children[" + std::to_string(index) + "]"));
        }
        transformEntry.fields["m_Children"] = std::move(children);

        m_Objects.push_back(std::move(gameObjectEntry));
        m_Objects.push_back(std::move(transformEntry));
        m_Objects.insert(m_Objects.end(), std::make_move_iterator(components.begin()),
                         std::make_move_iterator(components.end()));
        return transformID;
    }

private:
    void Reserve(SInt32 localID, const std::string& where)
    {
        if (localID < m_FirstID)
            throw DataError(where, "the local ID " + std::to_string(localID) + " is below " +
                                       std::to_string(m_FirstID) + ", the first local ID of this file's hierarchies.");
        if (!m_UsedIDs.insert(localID).second)
            throw DataError(where, "the local ID " + std::to_string(localID) + " is used twice.");
    }

    // The explicit id of key, else the next free one.
    SInt32 TakeID(const json& owner, const char* key)
    {
        if (owner.contains(key))
            return SInt32(owner.at(key).get<long long>());
        while (m_UsedIDs.count(m_NextID) != 0)
            ++m_NextID;
        m_UsedIDs.insert(m_NextID);
        return m_NextID;
    }

    std::vector<ObjectDescription>& m_Objects;
    std::set<SInt32>& m_UsedIDs;
    SInt32 m_FirstID;
    SInt32 m_NextID;
};
} // namespace

void CheckDescriptionKeys(const json& value, std::initializer_list<const char*> allowed, const std::string& where)
{
    for (json::const_iterator it = value.begin(); it != value.end(); ++it)
    {
        if (std::find_if(allowed.begin(), allowed.end(), [&it](const char* key) { return it.key() == key; }) ==
            allowed.end())
        {
            std::string known;
            for (const char* key : allowed)
                known += (known.empty() ? "" : ", ") + std::string(key);
            throw DataError(where, "unknown key '" + it.key() + "' (allowed: " + known + ").");
        }
    }
}

bool IsMainDataDescription(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name == "mainData.json" || name == "mainData";
}

FileDescription ParseFileDescription(const std::string& text, const std::string& path)
{
    FileDescription description;
    description.descriptionPath = path;

    json document;
    try
    {
        document = json::parse(text);
    }
    catch (const json::exception& error)
    {
        throw DataError("", "not valid JSON (" + std::string(error.what()) + ").");
    }
    RequireObject(document, "the top level");
    CheckDescriptionKeys(document, {"objects", "gameObjects"}, "the top level");

    std::set<SInt32> usedIDs;
    // Fonts that give their glyphs as pictures: expanded once every object
    // is known (the glyph form fills its texture's fields too).
    std::vector<std::pair<std::size_t, std::string>> glyphForms;
    if (document.contains("objects"))
    {
        const json& objects = RequireArray(document.at("objects"), "objects");
        for (std::size_t index = 0; index < objects.size(); ++index)
        {
            const std::string where = "objects[" + std::to_string(index) + "]";
            const json& object = RequireObject(objects[index], where);
            CheckDescriptionKeys(object, {"id", "class", "script", "mesh", "tone", "glyphs", "fields"}, where);
            if (!object.contains("id") || !object.contains("class"))
                throw DataError(where, "an object needs its \"id\" and its \"class\".");
            ObjectDescription entry;
            entry.localID = RequireLocalID(object.at("id"), where + ".id");
            entry.className = RequireString(object.at("class"), where + ".class");
            entry.where = where;
            entry.fields = TakeFields(object, "fields", std::vector<const char*>(), where);
            entry.script = TakeScriptClass(object, entry.className, where);
            entry.mesh = TakeMesh(object, entry.className, where);
            entry.tone = TakeTone(object, entry.className, where);
            if (!usedIDs.insert(entry.localID).second)
                throw DataError(where + ".id", "the local ID " + std::to_string(entry.localID) + " is used twice.");
            if (object.contains("glyphs"))
                glyphForms.emplace_back(index, where);
            description.objects.push_back(std::move(entry));
        }
        std::set<SInt32> glyphTextures;
        for (const std::pair<std::size_t, std::string>& form : glyphForms)
            ExpandFontGlyphs(objects[form.first].at("glyphs"), description.objects[form.first], description.objects,
                             glyphTextures, form.second + ".glyphs");
    }

    if (document.contains("gameObjects"))
    {
        const json& gameObjects = RequireArray(document.at("gameObjects"), "gameObjects");
        HierarchyExpander expander(description.objects, usedIDs,
                                   IsMainDataDescription(path) ? kMainDataFirstSceneID : 1);
        for (std::size_t index = 0; index < gameObjects.size(); ++index)
            expander.ReserveIDs(gameObjects[index], "gameObjects[" + std::to_string(index) + "]");
        for (std::size_t index = 0; index < gameObjects.size(); ++index)
            expander.Expand(gameObjects[index], 0, "gameObjects[" + std::to_string(index) + "]");
    }

    std::sort(description.objects.begin(), description.objects.end(),
              [](const ObjectDescription& a, const ObjectDescription& b) { return a.localID < b.localID; });
    return description;
}

FileDescription ReadFileDescription(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw DataError("", "the description cannot be opened.");
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad())
        throw DataError("", "the description cannot be read.");
    return ParseFileDescription(text.str(), path);
}

std::vector<UInt8> MakeToneWAV(const ToneDescription& tone)
{
    const UInt32 frames = UInt32(std::lround(tone.seconds * tone.rate));
    const UInt32 dataBytes = frames * 2;
    std::vector<UInt8> bytes;
    bytes.reserve(44 + dataBytes);
    const auto text = [&bytes](const char* four)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(four[i]));
    };
    const auto word = [&bytes](UInt32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(UInt8(value >> (8 * i)));
    };
    text("RIFF");
    word(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);
    word(1, 2);
    word(UInt32(tone.rate), 4);
    word(UInt32(tone.rate) * 2, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(dataBytes, 4);
    for (UInt32 frame = 0; frame < frames; ++frame)
    {
        const double sample = tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * frame / tone.rate);
        word(UInt32(UInt16(SInt16(std::lround(sample * 32767.0)))), 2);
    }
    return bytes;
}
