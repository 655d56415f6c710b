/*
 * Turns the JSON description of a data file into a flat list of object entries sorted by local ID,
 * and refuses malformed input with a DataError that names the place in the description.
 * ReadFileDescription loads the text for ParseFileDescription, which takes the plain "objects"
 * first and then has HierarchyExpander flatten the nested "gameObjects" into the same list. Both
 * sections share one set of used IDs, and each hierarchy must go through ReserveIDs before the
 * first call of Expand. A copy entry reads another description through the lookup, walks its
 * hierarchy and stores the prefab's values as layers, whose references CarryReference translates
 * step by step. MakeToneWAV and MakeMonoWAV stand apart and build sound data from numbers.
 */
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
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
// One list serves the Transform, the other components, a copy's "transform" and the fields of a
// change, so none of these places can overwrite a link.
const std::vector<const char*> kComponentLinkFields = {"m_GameObject", "m_Father", "m_Children"};

// The result is the argument itself, not a copy: it stays valid only as long as the JSON value
// passed in. RequireArray below works the same way.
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

// Empty strings are refused together with other types, so an empty class name can stand for "none
// given" elsewhere, as CopiedScriptClass relies on.
std::string RequireString(const json& value, const std::string& where)
{
    // The type test must come first: get on a value of another type would throw the JSON library's
    // own exception in place of a DataError with a location.
    if (!value.is_string() || value.get<std::string>().empty())
        throw DataError(where, "expected a non-empty string.");
    return value.get<std::string>();
}

// Accepts 1 to 2147483647. Zero is refused because the links use it for "no object", and 3.0 is
// refused because it is stored as a floating-point number.
SInt32 RequireLocalID(const json& value, const std::string& where)
{
    // The value is compared as a long long before it is narrowed, so 4294967297 is refused and
    // does not turn into local ID 1.
    if (!value.is_number_integer() || value.get<long long>() <= 0 ||
        value.get<long long>() > std::numeric_limits<SInt32>::max())
        throw DataError(where, "expected a local ID, a whole number above 0.");
    return SInt32(value.get<long long>());
}

// The optional "script" of an object: only a script behaviour has one.
ScriptClassDescription TakeScriptClass(const json& owner, const std::string& className, const std::string& where)
{
    ScriptClassDescription script;
    // Without the key the result keeps an empty className, which later code reads as "this object
    // names no script class".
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
    // The namespace may be left out or be empty, unlike the assembly and the class, since a class
    // can live in the global namespace.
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
        // The magnitude is checked as a double before the conversion below: 1e39 is finite as a
        // double but does not fit a float, and converting it would be undefined.
        const auto isFloat = [](const json& number)
        {
            return number.is_number() && std::isfinite(number.get<double>()) &&
                   std::fabs(number.get<double>()) <= double(std::numeric_limits<float>::max());
        };
        // The array and size tests come before all_of, so a list of two or four numbers fails as a
        // whole, and the element accesses below stay in range.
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
    tone.present = true;
    // The rate is read first because the frequency's upper bound depends on it: at 44100 frames a
    // second the frequency must stay below 22050.
    tone.rate = TakeDescribedSampleRate(value, toneWhere);
    // Both ends are excluded. At exactly half the rate each sample would be the sine of a whole
    // multiple of pi, which is silence, and so would a frequency of 0 be.
    tone.frequency = TakeDescribedNumber(value, "frequency", {0.0, tone.rate / 2.0, false, false}, "a tone", toneWhere);
    tone.seconds =
        TakeDescribedNumber(value, "seconds", {0.0, kMaximumDescribedSoundSeconds, false, true}, "a tone", toneWhere);
    // The limit of 1 keeps the samples MakeToneWAV computes within 16 bits; 0 is allowed and gives
    // a silent clip.
    tone.amplitude = TakeDescribedNumber(value, "amplitude", {0.0, 1.0, true, true}, "a tone", toneWhere);
    return tone;
}

// The optional "notes" of an object: only an AudioClip has them, and a clip
// gives one sound.
NoteSequenceDescription TakeNotes(const json& owner, const std::string& className, const std::string& where)
{
    if (!owner.contains("notes"))
        return NoteSequenceDescription();
    const std::string notesWhere = where + ".notes";
    if (className != "AudioClip")
        throw DataError(notesWhere, "only an \"AudioClip\" describes notes.");
    // Checked before the notes are read, so a clip that gives both gets this message even when its
    // notes are malformed too.
    if (owner.contains("tone"))
        throw DataError(notesWhere, "a clip gives its sound as a \"tone\" or as \"notes\", not both.");
    return ReadNoteSequence(owner.at("notes"), notesWhere);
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
    // The positions are read before the normals and the sub-meshes, because both of those are
    // checked against the number of vertices.
    mesh.positions = TakeVectors(value.at("positions"), meshWhere + ".positions");
    // Exactly 65535 vertices still pass, which makes 65534 the highest index a triangle can use.
    if (mesh.positions.size() > kMaximumMeshVertices)
        throw DataError(meshWhere + ".positions", "a mesh holds at most " + std::to_string(kMaximumMeshVertices) +
                                                      " vertices; " + std::to_string(mesh.positions.size()) +
                                                      " are given.");
    if (value.contains("normals"))
    {
        mesh.normals = TakeVectors(value.at("normals"), meshWhere + ".normals");
        // Leaving "normals" out keeps the list empty, but a list that is given must match: an
        // empty one beside four positions is refused.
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
        // An empty sub-mesh passes, since 0 is a multiple of 3; 4 indices leave a remainder of 1
        // and are refused.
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
            // With four positions the indices 0 to 3 pass and 4 is refused. As the vertex count is
            // limited above, the cast to UInt32 cannot lose anything.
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
    // A missing key gives an empty object rather than null, so callers can assign further fields
    // to the result at once.
    if (!owner.contains(key))
        return json::object();
    const json& fields = RequireObject(owner.at(key), where + "." + key);
    // Only the reserved names are looked for here; other field names pass through unexamined.
    for (const char* field : reserved)
    {
        if (fields.contains(field))
            throw DataError(where + "." + key + "." + field,
                            "this field is filled in from the description's structure and its own keys; leave it out.");
    }
    // Returned by value: the expansion adds its link fields to this copy, and the parsed document
    // stays as it was read.
    return fields;
}

// Expands game-object hierarchies into plain objects.
class HierarchyExpander
{
public:
    // Automatic ids start at firstID and explicit ones below it are refused.
    // Copies find their prefabs through lookup.
    HierarchyExpander(std::vector<ObjectDescription>& objects, std::set<SInt32>& usedIDs, SInt32 firstID,
                      const DescriptionLookup& lookup)
        : m_Objects(objects), m_UsedIDs(usedIDs), m_FirstID(firstID), m_NextID(firstID), m_Lookup(lookup)
    {
    }

    // First pass: reserves every explicit id so that automatic ids avoid them.
    void ReserveIDs(const json& gameObject, const std::string& where, int depth = 1)
    {
        // The depth counts from 1, so 256 nested game objects pass and the 257th is refused.
        // Expand has no depth test of its own and relies on this pass having run over the same
        // tree.
        if (depth > kMaximumHierarchyDepth)
            throw DataError(where, "the hierarchy is nested deeper than " + std::to_string(kMaximumHierarchyDepth) +
                                       " game objects.");
        RequireObject(gameObject, where);
        // The prefab is not followed here, because the IDs inside it belong to another file's
        // numbering. ExpandCopy draws new ones for its objects in the second pass.
        if (gameObject.contains("copy"))
        {
            // A copy takes automatic ids only.
            CheckDescriptionKeys(gameObject, {"copy", "name", "active", "transform", "changes"}, where);
            return;
        }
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
            // Expand indexes this list and the children without testing their types again, so
            // these checks also guard the second pass.
            const json& components = RequireArray(gameObject.at("components"), where + ".components");
            for (std::size_t index = 0; index < components.size(); ++index)
            {
                const std::string componentWhere = where + ".components[" + std::to_string(index) + "]";
                // Must come before the key check, which iterates by key and needs an object.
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
        // Copies branch off before any ID is taken: their entry has no "id" or "transformID", and
        // their numbering follows the order of the prefab walk.
        if (gameObject.contains("copy"))
            return ExpandCopy(gameObject, fatherTransformID, where);
        // Automatic IDs go to the game object, its Transform, its components and then its
        // children. With first ID 1 and nothing reserved, a game object with one component takes
        // 1, 2 and 3, and its first child takes 4 with Transform 5.
        const SInt32 gameObjectID = TakeID(gameObject, "id");
        const SInt32 transformID = TakeID(gameObject, "transformID");

        ObjectDescription gameObjectEntry;
        gameObjectEntry.localID = gameObjectID;
        gameObjectEntry.className = "GameObject";
        gameObjectEntry.where = where;
        gameObjectEntry.fields = TakeFields(gameObject, "fields", kGameObjectLinkFields, where);
        // Without a name no "m_Name" field is written at all, while an empty string is written as
        // given.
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
        // Each entry is a pair of class ID and local ID. The Transform must stay first:
        // CollectPrefab refuses a hierarchy listing it elsewhere, and ApplyChange reads entry 0 to
        // reach it.
        componentList.push_back(json::array({int(kClassIDTransform), transformID}));

        // The Transform, with the links to its game object and father; the
        // children are added once their Transforms have IDs.
        ObjectDescription transformEntry;
        transformEntry.localID = transformID;
        transformEntry.className = "Transform";
        transformEntry.where = where + ".transform";
        transformEntry.fields = TakeFields(gameObject, "transform", kComponentLinkFields, where);
        transformEntry.fields["m_GameObject"] = gameObjectID;
        // Inside this code 0 means "no father", but the field itself holds null in that case.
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
                // Set after TakeFields, which has refused a "m_GameObject" given by hand, so this
                // assignment never hides one.
                entry.fields["m_GameObject"] = gameObjectID;
                const ClassID classID = Object::StringToClassID(entry.className);
                // The script check above looks only at the class name; this test is what keeps
                // assets such as a "Mesh" out of a component list.
                if (!IsDerivedFromClassID(classID, kClassIDComponent))
                    throw DataError(componentWhere + ".class", "'" + entry.className + "' is not a component class.");
                if (classID == kClassIDTransform)
                    throw DataError(componentWhere + ".class",
                                    "every game object has its Transform already; give its fields in \"transform\".");
                // The local ID is copied into the list before the entry is moved away on the next
                // line.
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
        // Expand returns a Transform ID rather than a game object ID because this field links
        // Transforms to Transforms. The order is that of the description.
        transformEntry.fields["m_Children"] = std::move(children);

        // The children have appended their entries already, so a father comes after its
        // descendants in the list. This does no harm, as ParseFileDescription sorts at the end.
        // The father's entries stay local until here, so growth of the list during the recursion
        // cannot invalidate them.
        m_Objects.push_back(std::move(gameObjectEntry));
        m_Objects.push_back(std::move(transformEntry));
        m_Objects.insert(m_Objects.end(), std::make_move_iterator(components.begin()),
                         std::make_move_iterator(components.end()));
        return transformID;
    }

private:
    // Registers an explicit ID. The set already holds the IDs of the plain "objects", so a clash
    // between the two sections is found as well.
    void Reserve(SInt32 localID, const std::string& where)
    {
        // In "mainData", for example, an explicit 12 is refused because its hierarchies start at
        // 19; in other files the first ID is 1 and this test does not bite.
        if (localID < m_FirstID)
            throw DataError(where, "the local ID " + std::to_string(localID) + " is below " +
                                       std::to_string(m_FirstID) + ", the first local ID of this file's hierarchies.");
        if (!m_UsedIDs.insert(localID).second)
            throw DataError(where, "the local ID " + std::to_string(localID) + " is used twice.");
    }

    // The explicit id of key, else the next free one.
    SInt32 TakeID(const json& owner, const char* key)
    {
        // No range or duplicate check is needed: ReserveIDs has validated this value and put it
        // into the used set.
        if (owner.contains(key))
            return SInt32(owner.at(key).get<long long>());
        return TakeFreeID();
    }

    // Marks the ID as used but leaves m_NextID on it, so the next call steps past it. With 1 and 2
    // taken, the first call returns 3 and the second 4.
    SInt32 TakeFreeID()
    {
        while (m_UsedIDs.count(m_NextID) != 0)
        {
            // Tested before the increment, which would otherwise overflow. The highest ID can
            // still be handed out once; the call after that ends here.
            if (m_NextID == std::numeric_limits<SInt32>::max())
                throw DataError("", "the file has no free local ID left.");
            ++m_NextID;
        }
        m_UsedIDs.insert(m_NextID);
        return m_NextID;
    }

    // A copy of a prefab: its objects with new ids, the links between them
    // rewritten, the prefab's other fields as layers carried by one more
    // copy step, the entry's name, flag, transform and changes on top.
    // Returns the copy's root Transform ID.
    SInt32 ExpandCopy(const json& entry, SInt32 fatherTransformID, const std::string& where)
    {
        const std::string copyWhere = where + ".copy";
        const json& reference = RequireObject(entry.at("copy"), copyWhere);
        CheckDescriptionKeys(reference, {"file", "id"}, copyWhere);
        if (!reference.contains("file") || !reference.contains("id"))
            throw DataError(copyWhere, "a copy names its prefab's \"file\" and \"id\".");
        const std::string file = RequireString(reference.at("file"), copyWhere + ".file");
        const SInt32 rootID = RequireLocalID(reference.at("id"), copyWhere + ".id");
        // The lookup is optional: a description parsed without one can hold hierarchies but no
        // copies.
        if (!m_Lookup)
            throw DataError(copyWhere,
                            "copies need the other descriptions of the build; none are given with this one.");
        const FileDescription* source = m_Lookup(file, copyWhere + ".file");
        if (source == nullptr)
            throw DataError(copyWhere + ".file", "no description of the file '" + file + "' is built with this one.");
        // Only the description's finished object list is searched, so a prefab may have been
        // written as a hierarchy or as plain "objects".
        const ObjectDescription* root = FindObject(*source, rootID);
        if (root == nullptr)
            throw DataError(copyWhere + ".id",
                            "'" + file + "' has no object with the local ID " + std::to_string(rootID) + ".");
        if (root->className != "GameObject")
            throw DataError(copyWhere + ".id", "the object " + std::to_string(rootID) + " of '" + file + "' is a \"" +
                                                   root->className +
                                                   "\", not a game object: a copy names the root of a hierarchy.");

        PrefabWalk walk{*source, file, copyWhere, {}, {}};
        // The whole prefab is collected and checked before any ID is drawn or any entry made. The
        // zeros say that the root has no father and that no Transform list names it.
        CollectPrefab(walk, *root, 0, 0, 1);

        auto step = std::make_shared<CopyStep>();
        step->sourceFile = file;
        // Every object gets its new ID before the first one is copied, because links point both
        // ways: a game object lists components that come later in the walk, and these point back
        // to it.
        for (const ObjectDescription* object : walk.objects)
            step->localIDs[object->localID] = TakeFreeID();
        // One step is shared by the layers of the whole copy, and it is const from here on because
        // changing its ID map would redirect all of them.
        const std::shared_ptr<const CopyStep> sharedStep = step;

        std::vector<ObjectDescription> copies;
        copies.reserve(walk.objects.size());
        for (const ObjectDescription* object : walk.objects)
            copies.push_back(CopyObject(*object, sharedStep, where + ".copy(" + file + ": "));
        // The root: the first two of the walk are its game object and Transform.
        ObjectDescription& rootObject = copies[0];
        // Both references stay valid because nothing is added to or removed from this vector until
        // the entries are moved out at the end; ApplyChange only alters entries in place.
        ObjectDescription& rootTransform = copies[1];
        rootObject.where = where;
        if (entry.contains("name"))
        {
            if (!entry.at("name").is_string())
                throw DataError(where + ".name", "expected a string.");
            // Written to the fields, which LastField reads before the layers, so it wins over the
            // prefab's name. ApplyChange then has to use names as the copy has them, though its
            // path starts below the root.
            rootObject.fields["m_Name"] = entry.at("name");
        }
        // Every game object of the copy takes the entry's flag, as a copy the
        // engine makes at run time is active throughout: prefabs are stored
        // inactive (an active game object of an asset file would run).
        const json active = entry.value("active", json(true));
        // A missing flag has become true by now, so this refuses only a given value of another
        // type, such as 1 or "yes".
        if (!active.is_boolean())
            throw DataError(where + ".active", "expected true or false.");
        for (ObjectDescription& copy : copies)
        {
            if (copy.className == "GameObject")
                copy.fields["m_IsActive"] = active;
        }
        // CopyObject left the root without a father, since the walk demands that; here it is
        // attached to its place in this file, or stays null at the top level.
        rootTransform.fields["m_Father"] = fatherTransformID != 0 ? json(fatherTransformID) : json(nullptr);
        // Fields are replaced whole and one by one: giving only a position keeps the prefab's
        // rotation and scale, which remain in the layers.
        json transform = TakeFields(entry, "transform", kComponentLinkFields, where);
        for (json::iterator field = transform.begin(); field != transform.end(); ++field)
            rootTransform.fields[field.key()] = field.value();
        rootTransform.where = where + ".transform";

        // Changes run in the order given and work on the copies before they join the file's list,
        // so their paths can reach only this copy.
        if (entry.contains("changes"))
        {
            const json& changes = RequireArray(entry.at("changes"), where + ".changes");
            for (std::size_t index = 0; index < changes.size(); ++index)
                ApplyChange(changes[index], copies, where + ".changes[" + std::to_string(index) + "]");
        }
        // Read before the entries are moved into the file's list, after which the reference would
        // name a moved-from element.
        const SInt32 transformID = rootTransform.localID;
        m_Objects.insert(m_Objects.end(), std::make_move_iterator(copies.begin()),
                         std::make_move_iterator(copies.end()));
        return transformID;
    }

    // The objects of a prefab, each game object followed by its Transform
    // and its other components, fathers before children.
    struct PrefabWalk
    {
        // The three references do not own what they name: the source description and the strings
        // in ExpandCopy must outlive the walk.
        const FileDescription& source;
        const std::string& file;
        const std::string& where;
        // These point into the source's object list, so that list must not change while the walk
        // is in use.
        std::vector<const ObjectDescription*> objects;
        // Holds the IDs of game objects and components together, so an object reached by two
        // routes is caught whatever its class.
        std::set<SInt32> seen;
    };

    // A binary search, so the file's objects must be sorted by local ID. Among 1, 4 and 9, a
    // search for 5 stops at 9, sees that the IDs differ and returns null. The ID is a long long so
    // that a number too large for a local ID is simply not found instead of being cut down to one
    // that exists.
    static const ObjectDescription* FindObject(const FileDescription& file, long long localID)
    {
        const std::vector<ObjectDescription>& objects = file.objects;
        const auto found =
            std::lower_bound(objects.begin(), objects.end(), localID,
                             [](const ObjectDescription& object, long long id) { return object.localID < id; });
        return found != objects.end() && found->localID == localID ? &*found : nullptr;
    }

    // The local ID the link field key of object holds, or 0 when it is
    // missing or not a local ID.
    static long long LinkID(const ObjectDescription& object, const char* key)
    {
        // A null link also ends up as 0, which is what lets CollectPrefab compare a root's father
        // with 0 directly.
        const json& fields = object.fields;
        if (!fields.contains(key) || !fields.at(key).is_number_integer())
            return 0;
        return fields.at(key).get<long long>();
    }

    // The reason completes a sentence that starts with "its object" and the ID, so callers pass a
    // phrase such as "has no game object". The attribute tells the compiler that pointers tested
    // before the call are valid after it.
    [[noreturn]] static void RefusePrefab(const PrefabWalk& walk, const ObjectDescription& object,
                                          const std::string& reason)
    {
        throw DataError(walk.where, "the hierarchy in '" + walk.file + "' cannot be copied: its object " +
                                        std::to_string(object.localID) + " " + reason + ".");
    }

    // Adds gameObject, its components and its children to the walk;
    // fatherID is its father's Transform (0 for the root), transformID the
    // Transform the father lists for it (0 for the root).
    void CollectPrefab(PrefabWalk& walk, const ObjectDescription& gameObject, SInt32 fatherID, SInt32 transformID,
                       int depth)
    {
        // Needed although ReserveIDs limits depth too: a prefab written as plain "objects" has
        // never been through that check.
        if (depth > kMaximumHierarchyDepth)
            throw DataError(walk.where, "the hierarchy in '" + walk.file + "' is nested deeper than " +
                                            std::to_string(kMaximumHierarchyDepth) + " game objects.");
        if (gameObject.className != "GameObject")
            RefusePrefab(walk, gameObject, "is a \"" + gameObject.className + "\" where a game object belongs");
        // This also ends cycles: a game object that turns up among its own descendants is already
        // in the set when it is reached again.
        if (!walk.seen.insert(gameObject.localID).second)
            RefusePrefab(walk, gameObject, "is part of it twice");
        // The order matters to ExpandCopy, which takes entries 0 and 1 as the root and its
        // Transform. The game object goes in first, and the loop below accepts a Transform only at
        // index 0.
        walk.objects.push_back(&gameObject);
        const json& components =
            gameObject.fields.contains("m_Component") ? gameObject.fields.at("m_Component") : json::array();
        const ObjectDescription* transform = nullptr;
        // A missing list or one that is no array skips the loop and is refused below for want of a
        // Transform. CopyObject can therefore read "m_Component" without testing for it.
        for (std::size_t index = 0; components.is_array() && index < components.size(); ++index)
        {
            const json& pair = components[index];
            if (!pair.is_array() || pair.size() != 2 || !pair[1].is_number_integer())
                RefusePrefab(walk, gameObject, "lists a component other than as [class ID, local ID]");
            const ObjectDescription* component = FindObject(walk.source, pair[1].get<long long>());
            if (component == nullptr ||
                !IsDerivedFromClassID(Object::StringToClassID(component->className), kClassIDComponent))
                RefusePrefab(walk, gameObject, "lists a component that is none of the file");
            if (component->className == "Transform")
            {
                // Since only index 0 is allowed, this also rules out a second Transform on the
                // same game object.
                if (index != 0)
                    RefusePrefab(walk, gameObject, "lists a Transform other than as its first component");
                transform = component;
            }
            // The link must hold in both directions, because CopyObject translates "m_GameObject"
            // through the map of copied IDs and would fail on an ID outside the hierarchy.
            if (LinkID(*component, "m_GameObject") != gameObject.localID)
                RefusePrefab(walk, *component, "belongs to another game object than the one listing it");
            if (!walk.seen.insert(component->localID).second)
                RefusePrefab(walk, *component, "is part of it twice");
            walk.objects.push_back(component);
        }
        if (transform == nullptr)
            RefusePrefab(walk, gameObject, "has no Transform as its first component");
        // A child is reached through its Transform, then its game object. This confirms that the
        // game object in turn lists that same Transform and not another one.
        if (transformID != 0 && transform->localID != transformID)
            RefusePrefab(walk, gameObject, "is not the game object of the Transform its father lists");
        // For a root the father must be 0 or null. If the copy names a game object in the middle
        // of a hierarchy, its Transform has a father, and the message says so in place of the
        // general one.
        if (LinkID(*transform, "m_Father") != fatherID)
        {
            if (fatherID == 0)
                throw DataError(walk.where + ".id", "the game object " + std::to_string(gameObject.localID) + " of '" +
                                                        walk.file +
                                                        "' has a father: a copy names the root of a hierarchy.");
            RefusePrefab(walk, *transform, "is listed as a child of another Transform than its father");
        }
        const json& children =
            transform->fields.contains("m_Children") ? transform->fields.at("m_Children") : json::array();
        if (!children.is_array())
            RefusePrefab(walk, *transform, "lists its children other than as local IDs");
        for (const json& childID : children)
        {
            // The type test guards the get, which would throw on a string or null; such an entry
            // becomes a null pointer and is refused with the others.
            const ObjectDescription* child =
                childID.is_number_integer() ? FindObject(walk.source, childID.get<long long>()) : nullptr;
            if (child == nullptr || child->className != "Transform")
                RefusePrefab(walk, *transform, "lists a child that is no Transform of the file");
            const ObjectDescription* childObject = FindObject(walk.source, LinkID(*child, "m_GameObject"));
            if (childObject == nullptr)
                RefusePrefab(walk, *child, "has no game object");
            // Passing both Transform IDs lets the next level check that father and child name each
            // other.
            CollectPrefab(walk, *childObject, transform->localID, child->localID, depth + 1);
        }
    }

    // The copy of object: its fields as layers one copy step further, its
    // hierarchy links rewritten in this file's terms.
    static ObjectDescription CopyObject(const ObjectDescription& object, const std::shared_ptr<const CopyStep>& step,
                                        const std::string& wherePrefix)
    {
        const std::map<SInt32, SInt32>& ids = step->localIDs;
        // Uses at, so an ID that the walk did not collect would throw instead of silently adding a
        // zero entry to the map.
        const auto newID = [&ids](long long localID) { return json(ids.at(SInt32(localID))); };
        ObjectDescription copy;
        copy.localID = ids.at(object.localID);
        copy.className = object.className;
        copy.script = object.script;
        copy.where = wherePrefix + object.where + ")";
        // Older layers keep their order and the object's own fields follow as the newest layer,
        // since they override what was there before.
        for (const FieldLayer& layer : object.layers)
        {
            FieldLayer carried = layer;
            carried.where = wherePrefix + layer.where + ")";
            // Steps are added at the end, oldest copy first. Fields written in file A, copied into
            // B and from there into C, carry A's step and then B's, the order in which
            // CarryReference must apply them.
            carried.steps.push_back(step);
            copy.layers.push_back(std::move(carried));
        }
        FieldLayer own;
        own.fields = object.fields;
        own.where = wherePrefix + object.where + ".fields)";
        own.steps.push_back(step);
        // These hold IDs in the source file's numbering. They are taken out of the layer and
        // rebuilt below with the new IDs, so the copy has one version of each link.
        for (const char* link : {"m_Component", "m_GameObject", "m_Father", "m_Children"})
            own.fields.erase(link);
        copy.layers.push_back(std::move(own));

        // The walk checked every link it followed.
        if (object.className == "GameObject")
        {
            json components = json::array();
            // The class ID of each pair is kept and only the local ID is translated: with 5 mapped
            // to 12, a pair ending in 5 ends in 12.
            for (const json& pair : object.fields.at("m_Component"))
                components.push_back(json::array({pair[0], newID(pair[1].get<long long>())}));
            copy.fields["m_Component"] = std::move(components);
            return copy;
        }
        copy.fields["m_GameObject"] = newID(object.fields.at("m_GameObject").get<long long>());
        if (object.className == "Transform")
        {
            const long long father = LinkID(object, "m_Father");
            // Only the root can have no father here. The test keeps 0 out of the map lookup, where
            // it has no entry.
            copy.fields["m_Father"] = father != 0 ? newID(father) : json(nullptr);
            json children = json::array();
            if (object.fields.contains("m_Children"))
            {
                // A Transform may lack the field, which the walk treats as having no children; the
                // copy then gets an empty list.
                for (const json& child : object.fields.at("m_Children"))
                    children.push_back(newID(child.get<long long>()));
            }
            copy.fields["m_Children"] = std::move(children);
        }
        return copy;
    }

    // The value of a field of a copied object as its last layer sets it, or
    // null; the steps of that layer in steps.
    static const json* LastField(const ObjectDescription& object, const char* key,
                                 const std::vector<std::shared_ptr<const CopyStep>>** steps = nullptr)
    {
        // An empty list to point at for values in the object's own fields: those are written in
        // this file's terms already and need no carrying. It is static because the caller keeps
        // the pointer after the return.
        static const std::vector<std::shared_ptr<const CopyStep>> kNoSteps;
        if (object.fields.contains(key))
        {
            if (steps != nullptr)
                *steps = &kNoSteps;
            return &object.fields.at(key);
        }
        // Searched from the newest layer back, so the first hit is the value that overrides the
        // others.
        for (auto layer = object.layers.rbegin(); layer != object.layers.rend(); ++layer)
        {
            if (layer->fields.contains(key))
            {
                if (steps != nullptr)
                    *steps = &layer->steps;
                return &layer->fields.at(key);
            }
        }
        return nullptr;
    }

    // The script class of a copied behaviour: the one it names, else the
    // one the MonoScript of its "m_Script" names. Empty className when
    // neither is known.
    ScriptClassDescription CopiedScriptClass(const ObjectDescription& behaviour, const std::string& where)
    {
        // An explicit script class wins, and then "m_Script" is not looked at.
        if (!behaviour.script.className.empty())
            return behaviour.script;
        ScriptClassDescription script;
        const std::vector<std::shared_ptr<const CopyStep>>* steps = nullptr;
        const json* value = LastField(behaviour, "m_Script", &steps);
        DescribedReference reference;
        // Returning here also protects the use of steps below, which LastField sets only when it
        // finds a value.
        if (value == nullptr)
            return script;
        // A bare number means an object of the file the value was written in; an object with
        // "file" and "id" names another file. Other forms leave the class unknown instead of
        // raising an error.
        if (value->is_number_integer())
            reference.localID = value->get<long long>();
        else if (value->is_object() && value->contains("file") && value->at("file").is_string() &&
                 value->contains("id") && value->at("id").is_number_integer())
            reference = DescribedReference{value->at("file").get<std::string>(), value->at("id").get<long long>()};
        else
            return script;
        // The value may come from a layer written in another file, so its number means nothing
        // here until the steps of that layer have been applied.
        reference = CarryReference(reference, *steps);
        const ObjectDescription* monoScript = nullptr;
        if (reference.file.empty())
        {
            // A linear search, because this file's list is sorted only after all hierarchies are
            // expanded. The plain "objects" are in it already; the copy being made is not.
            const auto found = std::find_if(m_Objects.begin(), m_Objects.end(),
                                            [&reference](const ObjectDescription& object)
                                            { return object.localID == reference.localID; });
            monoScript = found != m_Objects.end() ? &*found : nullptr;
        }
        else if (const FileDescription* file = m_Lookup(reference.file, where))
        {
            monoScript = FindObject(*file, reference.localID);
        }
        if (monoScript == nullptr || monoScript->className != "MonoScript")
            return script;
        // Reads through LastField and gives an empty string for a field that is missing or no
        // text, so a MonoScript without a class name counts as unknown.
        const auto text = [monoScript](const char* key)
        {
            const json* field = LastField(*monoScript, key);
            return field != nullptr && field->is_string() ? field->get<std::string>() : std::string();
        };
        script.className = text("m_ClassName");
        script.nameSpace = text("m_Namespace");
        script.assembly = text("m_AssemblyName");
        return script;
    }

    // Sets the fields of one change on the component of copies it names.
    void ApplyChange(const json& change, std::vector<ObjectDescription>& copies, const std::string& where)
    {
        RequireObject(change, where);
        CheckDescriptionKeys(change, {"path", "class", "script", "fields"}, where);
        // The path is optional and an absent one means the copy's root, so only these two keys are
        // demanded.
        if (!change.contains("class") || !change.contains("fields"))
            throw DataError(where, "a change needs its \"class\" and its \"fields\".");
        std::string path;
        if (change.contains("path"))
        {
            if (!change.at("path").is_string())
                throw DataError(where + ".path", "expected a string.");
            path = change.at("path").get<std::string>();
        }
        const std::string className = RequireString(change.at("class"), where + ".class");
        const ClassID classID = Object::StringToClassID(className);
        if (!IsDerivedFromClassID(classID, kClassIDComponent))
            throw DataError(where + ".class", "'" + className + "' is not a component class.");
        std::string scriptName;
        if (change.contains("script"))
        {
            if (className != "MonoBehaviour")
                throw DataError(where + ".script", "only a \"MonoBehaviour\" names a script class.");
            // Here "script" is a plain name, not the object with assembly and class that a
            // component takes.
            scriptName = RequireString(change.at("script"), where + ".script");
        }

        // Maps new local IDs to positions in the copies, so the links that CopyObject rewrote can
        // be followed without searching.
        std::map<SInt32, std::size_t> byID;
        for (std::size_t index = 0; index < copies.size(); ++index)
            byID[copies[index].localID] = index;
        // Down the path from the root, by names; the walk made the links.
        std::size_t gameObject = 0;
        std::size_t begin = 0;
        // For "Body/Arm" the first turn takes "Body" and sets begin to 5, the second takes "Arm"
        // and sets begin to 9, past the size of 8. The comparison includes equality so that
        // "Body/" gets another turn, with an empty name, and is refused.
        while (!path.empty() && begin <= path.size())
        {
            const std::size_t end = std::min(path.find('/', begin), path.size());
            const std::string name = path.substr(begin, end - begin);
            if (name.empty())
                throw DataError(where + ".path", "expected names separated by single '/'s, no empty one.");
            // The first component pair is the Transform, and its second element is the local ID.
            const ObjectDescription& transform =
                copies[byID.at(copies[gameObject].fields.at("m_Component")[0][1].get<SInt32>())];
            std::vector<std::size_t> named;
            for (const json& child : transform.fields.at("m_Children"))
            {
                // The children are listed as Transforms, so each takes two steps: to the child's
                // Transform, then to the game object that owns it.
                const std::size_t childObject =
                    byID.at(copies[byID.at(child.get<SInt32>())].fields.at("m_GameObject").get<SInt32>());
                // A copied name usually sits in a layer and not in the fields, hence LastField. A
                // child without a text name can never be matched.
                const json* childName = LastField(copies[childObject], "m_Name");
                if (childName != nullptr && childName->is_string() && childName->get<std::string>() == name)
                    named.push_back(childObject);
            }
            const std::string walked = path.substr(0, end);
            if (named.empty())
                throw DataError(where + ".path", "the copy has no game object '" + walked + "'.");
            // Siblings may share a name, and taking the first would make the result depend on
            // their order, so an ambiguous path is refused.
            if (named.size() > 1)
                throw DataError(where + ".path", "the copy has " + std::to_string(named.size()) + " game objects '" +
                                                     walked + "'; a path names one.");
            gameObject = named.front();
            begin = end + 1;
        }

        std::vector<std::size_t> matches;
        for (const json& pair : copies[gameObject].fields.at("m_Component"))
        {
            const std::size_t component = byID.at(pair[1].get<SInt32>());
            if (copies[component].className != className)
                continue;
            if (!scriptName.empty())
            {
                const ScriptClassDescription script = CopiedScriptClass(copies[component], where + ".script");
                // Both the bare and the full name match: a class "Door" in the namespace "Game" is
                // found as "Door" and as "Game.Door". Without a namespace only the bare name is
                // compared.
                if (script.className != scriptName &&
                    (script.nameSpace.empty() || script.nameSpace + "." + script.className != scriptName))
                    continue;
                // Keeps the class found through "m_Script" on the copy, so the entry names its
                // script itself and a later change need not follow the reference again.
                if (copies[component].script.className.empty())
                    copies[component].script = script;
            }
            matches.push_back(component);
        }
        // Named by the script when one was given, so the messages repeat what the description
        // asked for.
        const std::string what = "\"" + (scriptName.empty() ? className : scriptName) + "\"";
        const std::string holder = path.empty() ? "the copy's root" : "the game object '" + path + "' of the copy";
        if (matches.empty())
            throw DataError(where + (scriptName.empty() ? ".class" : ".script"), holder + " has no " + what + ".");
        if (matches.size() > 1)
            throw DataError(where + (scriptName.empty() ? ".class" : ".script"),
                            holder + " has " + std::to_string(matches.size()) + " of " + what +
                                "; a change names one.");
        // The layer gets no copy steps: references in a change are written in terms of the file
        // that holds the change, not the prefab's.
        FieldLayer layer;
        layer.fields = TakeFields(change, "fields", kComponentLinkFields, where);
        layer.where = where + ".fields";
        // Added at the end, so of two changes that set the same field on one component the later
        // one wins.
        copies[matches.front()].layers.push_back(std::move(layer));
    }

    // The file's own list, shared with ParseFileDescription; plain "objects" are in it before the
    // first hierarchy is expanded.
    std::vector<ObjectDescription>& m_Objects;
    std::set<SInt32>& m_UsedIDs;
    SInt32 m_FirstID;
    // Only ever moves up, so a run of automatic IDs costs one pass over the used ones in all, not
    // one for each call.
    SInt32 m_NextID;
    // Held by reference, so the lookup passed to the constructor must outlive the expander.
    const DescriptionLookup& m_Lookup;
};
} // namespace

void CheckDescriptionKeys(const json& value, std::initializer_list<const char*> allowed, const std::string& where)
{
    // The value must be an object: asking an iterator over an array for its key throws, which is
    // why callers test the type first. An empty object passes, as missing keys are left to the
    // caller.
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

double TakeDescribedNumber(const json& owner, const char* key, const DescribedRange& range, const char* ownerNoun,
                           const std::string& where)
{
    if (!owner.contains(key))
        throw DataError(where, std::string(ownerNoun) + " needs its \"" + key + "\".");
    const json& element = owner.at(key);
    // A value that is no number becomes NaN. NaN compares false with both bounds, so it is the
    // finite test below that refuses it, with the same message as a number out of range.
    const double number = element.is_number() ? element.get<double>() : std::nan("");
    const bool below = range.lowIncluded ? number < range.low : number <= range.low;
    const bool above = range.highIncluded ? number > range.high : number >= range.high;
    if (!std::isfinite(number) || below || above)
    {
        // For a tone's frequency at a rate of 44100 this reads "expected a number from 0
        // (excluded) to 22050 (excluded)."
        std::ostringstream message;
        message << "expected a number from " << range.low << (range.lowIncluded ? "" : " (excluded)") << " to "
                << range.high << (range.highIncluded ? "" : " (excluded)") << ".";
        throw DataError(where + "." + key, message.str());
    }
    return number;
}

int TakeDescribedSampleRate(const json& owner, const std::string& where)
{
    // A missing rate becomes null and fails the integer test, so it gets the same message as a
    // wrong one. 44100.0 is refused too, since it is not stored as an integer.
    const json& rate = owner.contains("rate") ? owner.at("rate") : json();
    if (!rate.is_number_integer() || rate.get<long long>() < 8000 || rate.get<long long>() > 192000)
        throw DataError(where + ".rate", "expected a whole number of frames a second from 8000 to 192000.");
    return int(rate.get<long long>());
}

// Translates a reference from the file it was written in to the file that holds the last copy. If
// the step for file A maps 5 to 12, a bare 5 becomes 12, while a bare 7 outside the copied
// hierarchy becomes object 7 of A.
DescribedReference CarryReference(DescribedReference reference,
                                  const std::vector<std::shared_ptr<const CopyStep>>& steps)
{
    for (const std::shared_ptr<const CopyStep>& step : steps)
    {
        // A reference that names the copied file by its name is one of its
        // own.
        if (reference.file == step->sourceFile)
            reference.file.clear();
        // A reference into another file means the same from everywhere, and 0 refers to nothing,
        // so this step leaves both alone. A later step may still match the file's name.
        if (!reference.file.empty() || reference.localID == 0)
            continue;
        // The range is tested before the cast, so a number outside the local IDs counts as not
        // copied and cannot be cut down to one that was.
        const auto found = reference.localID > 0 && reference.localID <= std::numeric_limits<SInt32>::max()
                               ? step->localIDs.find(SInt32(reference.localID))
                               : step->localIDs.end();
        if (found != step->localIDs.end())
            reference.localID = found->second;
        else
            reference.file = step->sourceFile;
    }
    return reference;
}

// "data/level0.json" gives "level0", and a name without the extension is returned as it is. Only
// '/' counts as a separator.
std::string DescribedFileName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = ".json";
    // The size must exceed the extension's, so a file called just ".json" keeps its name instead
    // of ending up with an empty one.
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.erase(name.size() - extension.size());
    return name;
}

// Compares the last path part exactly and with case, with or without the extension. The answer
// decides where the IDs of the file's hierarchies start.
bool IsMainDataDescription(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name == "mainData.json" || name == "mainData";
}

FileDescription ParseFileDescription(const std::string& text, const std::string& path, const DescriptionLookup& lookup)
{
    FileDescription description;
    description.descriptionPath = path;

    json document;
    try
    {
        // The library's exception is turned into a DataError, so callers have one type to handle
        // for bad text and bad content.
        document = json::parse(text);
    }
    catch (const json::exception& error)
    {
        throw DataError("", "not valid JSON (" + std::string(error.what()) + ").");
    }
    RequireObject(document, "the top level");
    CheckDescriptionKeys(document, {"objects", "gameObjects"}, "the top level");

    // Filled by the plain "objects" first and then handed to the expander, which is how automatic
    // IDs avoid them.
    std::set<SInt32> usedIDs;
    // Fonts that give their glyphs as pictures: expanded once every object
    // is known (the glyph form fills its texture's fields too).
    std::vector<std::pair<std::size_t, std::string>> glyphForms;
    // Both sections are optional, so an empty object is valid and gives a file without objects.
    if (document.contains("objects"))
    {
        const json& objects = RequireArray(document.at("objects"), "objects");
        for (std::size_t index = 0; index < objects.size(); ++index)
        {
            const std::string where = "objects[" + std::to_string(index) + "]";
            const json& object = RequireObject(objects[index], where);
            CheckDescriptionKeys(object, {"id", "class", "script", "mesh", "tone", "notes", "glyphs", "fields"}, where);
            if (!object.contains("id") || !object.contains("class"))
                throw DataError(where, "an object needs its \"id\" and its \"class\".");
            ObjectDescription entry;
            entry.localID = RequireLocalID(object.at("id"), where + ".id");
            entry.className = RequireString(object.at("class"), where + ".class");
            entry.where = where;
            // Nothing is reserved here: plain objects have no structure to derive links from, so
            // they write fields such as "m_Father" themselves.
            entry.fields = TakeFields(object, "fields", std::vector<const char*>(), where);
            entry.script = TakeScriptClass(object, entry.className, where);
            entry.mesh = TakeMesh(object, entry.className, where);
            entry.tone = TakeTone(object, entry.className, where);
            entry.notes = TakeNotes(object, entry.className, where);
            if (!usedIDs.insert(entry.localID).second)
                throw DataError(where + ".id", "the local ID " + std::to_string(entry.localID) + " is used twice.");
            // The index is kept rather than a pointer, because the list is still growing and would
            // move its entries. It fits both the JSON array and the result, as each object adds
            // exactly one entry.
            if (object.contains("glyphs"))
                glyphForms.emplace_back(index, where);
            description.objects.push_back(std::move(entry));
        }
        // One set for all fonts of the file, so each expansion sees what the earlier ones
        // recorded.
        std::set<SInt32> glyphTextures;
        for (const std::pair<std::size_t, std::string>& form : glyphForms)
            ExpandFontGlyphs(objects[form.first].at("glyphs"), description.objects[form.first], description.objects,
                             glyphTextures, form.second + ".glyphs");
    }

    if (document.contains("gameObjects"))
    {
        const json& gameObjects = RequireArray(document.at("gameObjects"), "gameObjects");
        HierarchyExpander expander(description.objects, usedIDs,
                                   IsMainDataDescription(path) ? kMainDataFirstSceneID : 1, lookup);
        // Runs over all hierarchies before the loop below starts. If the first gives no IDs and
        // the second claims 1, the first gets 2 and 3; in a single loop it would take 1 and the
        // second would be refused.
        for (std::size_t index = 0; index < gameObjects.size(); ++index)
            expander.ReserveIDs(gameObjects[index], "gameObjects[" + std::to_string(index) + "]");
        for (std::size_t index = 0; index < gameObjects.size(); ++index)
            expander.Expand(gameObjects[index], 0, "gameObjects[" + std::to_string(index) + "]");
    }

    // FindObject's binary search depends on this order whenever another description copies from
    // this one.
    std::sort(description.objects.begin(), description.objects.end(),
              [](const ObjectDescription& a, const ObjectDescription& b) { return a.localID < b.localID; });
    return description;
}

FileDescription ReadFileDescription(const std::string& path, const DescriptionLookup& lookup)
{
    // Binary mode hands the bytes to the parser as they are, without line-end conversion.
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw DataError("", "the description cannot be opened.");
    std::ostringstream text;
    text << stream.rdbuf();
    // Only a real read error counts. An empty file passes this test and is refused by the parser
    // as invalid JSON.
    if (stream.bad())
        throw DataError("", "the description cannot be read.");
    return ParseFileDescription(text.str(), path, lookup);
}

std::vector<UInt8> MakeToneWAV(const ToneDescription& tone)
{
    // Rounded to the nearest frame: half a second at 44100 gives 22050 frames.
    const std::size_t frames = std::size_t(std::llround(tone.seconds * tone.rate));
    std::vector<SInt16> samples;
    samples.reserve(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        // The phase is computed afresh from the frame number, so rounding errors do not add up
        // over a long clip. Frame 0 is always zero, so the sound starts without a jump.
        const double sample = tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * double(frame) / tone.rate);
        // Scaled by 32767, not 32768, because the positive peak at amplitude 1 must still fit a
        // signed 16-bit sample.
        samples.push_back(SInt16(std::lround(sample * 32767.0)));
    }
    return MakeMonoWAV(tone.rate, samples);
}

// Lays out a RIFF file by hand: a 44-byte header, then the samples in order. Each size field is
// computed up front from the sample count, so nothing has to be patched afterwards.
std::vector<UInt8> MakeMonoWAV(int rate, const std::vector<SInt16>& samples)
{
    const UInt32 dataBytes = UInt32(samples.size() * 2);
    std::vector<UInt8> bytes;
    bytes.reserve(44 + dataBytes);
    const auto text = [&bytes](const char* four)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UInt8(four[i]));
    };
    // Writes the low byte first, as the format demands whatever the machine's own byte order: 16
    // in four bytes becomes 16, 0, 0, 0.
    const auto word = [&bytes](UInt32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back(UInt8(value >> (8 * i)));
    };
    text("RIFF");
    // This size leaves out the eight bytes of the tag and of the field itself, hence 36 and not
    // 44. Three samples make 6 data bytes and a value of 42.
    word(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    // The length of the format block that follows: the six fields down to the "data" tag add up to
    // 16 bytes.
    word(16, 4);
    // Format 1 is uncompressed PCM; the next field is the number of channels.
    word(1, 2);
    word(1, 2);
    word(UInt32(rate), 4);
    // Bytes per second, with two bytes for each mono frame: 44100 gives 88200. It must agree with
    // the rate above and with the frame size and the bits per sample below.
    word(UInt32(rate) * 2, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(dataBytes, 4);
    // The cast through UInt16 keeps the two's complement bits of a negative sample: -2 becomes
    // 65534 and is written as the bytes 254 and 255.
    for (SInt16 sample : samples)
        word(UInt32(UInt16(sample)), 2);
    return bytes;
}
