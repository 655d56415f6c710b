#pragma once

// The text description of one serialized file, read from JSON:
//
//   {
//     "objects": [ { "id": 1, "class": "PlayerSettings", "fields": { ... } }, ... ],
//     "gameObjects": [ {
//         "id": 20, "name": "Player", "active": true, "layer": 0, "tag": 0,
//         "transform": { "m_LocalPosition": [0, 1, 0] },
//         "components": [ { "class": "SomeComponent", "fields": { ... } } ],
//         "children": [ { "name": "Hand" } ]
//     } ]
//   }
//
// "objects" lists objects as the file stores them: a local ID above 0, the
// engine class by its registry name and the serialized fields to change from
// the class's defaults (field names as the class transfers them).
// "gameObjects" describes scene hierarchies: every game object gets a
// Transform as its first component and the links between game objects,
// components, parents and children are filled in; ids may be left out and are
// then given the lowest free ids (in "mainData" from 19 on). References to other objects are a
// local ID of this file, null, or { "file": "<file name>", "id": <local ID> }
// for an object of another file of the data folder.
//
// A script behaviour (class "MonoBehaviour", as an object or a component) may
// name its script's class beside its "m_Script" reference:
//   "script": { "assembly": "DefaultScripts.dll", "namespace": "", "class": "Heartbeat" }
// The builder then binds an instance of that class (from the assemblies of
// the Managed folder it was given) before it describes the behaviour, so the
// script's fields are set by name in "fields" like any other.
//
// A mesh (class "Mesh", in "objects") may give its geometry in a readable
// form beside its "fields":
//   "mesh": {
//     "positions": [[x, y, z], ...],
//     "normals": [[x, y, z], ...],          (optional; one per position)
//     "subMeshes": [[i0, i1, i2, ...], ...] (triangles, three indices each)
//   }
// The builder makes the mesh through its own editing operations and the
// file holds what the Mesh's transfer writes, so the description never has
// to spell out the vertex layout or the index buffer.
//
// An audio clip (class "AudioClip") may give its sound as a tone beside its
// "fields":
//   "tone": { "frequency": 440, "seconds": 0.25, "rate": 44100, "amplitude": 0.5 }
// or as a sequence of tones and rests at one rate ("notes", NoteSequence.h):
//   "notes": { "rate": 22050, "fade": 0.004,
//              "sequence": [ { "frequency": 523.25, "seconds": 0.08, "amplitude": 0.4 }, { "rest": 0.04 } ] }
// The builder writes a mono 16-bit PCM WAV of the sound as the clip's
// "m_AudioData" (type WAV, a decompressed sample), so the description holds
// no sound bytes.
//
// A font (class "Font") may give its glyphs as pictures beside its "fields"
// ("glyphs", FontGlyphs.h): the builder packs them into the font's texture and
// fills the glyph records of the font.
//
// A "gameObjects" entry (at the top or among "children") may be a copy of a
// hierarchy described in another file of the same build, a prefab:
//   { "copy": { "file": "gameplay.assets", "id": 9000 },
//     "name": "Star 1", "active": true,
//     "transform": { "m_LocalPosition": [x, y, z], "m_LocalRotation": [x, y, z, w], "m_LocalScale": [x, y, z] },
//     "changes": [ { "path": "Sprite/Glow", "class": "MonoBehaviour", "script": "ShapeMesh",
//                    "fields": { "color": [1, 0.8, 0, 1] } } ] }
// "copy" names the root game object of the hierarchy (a game object without
// a father) by the file the other description makes and its local ID. The
// copy is a plain hierarchy of this file: every game object and component
// of the prefab gets a new local ID, references between the prefab's
// objects name the copy's, references to anything else name the object they
// named in the prefab (an object of the prefab's file outside the hierarchy
// becomes a reference into that file). "name" (default: the prefab's) and
// "active" (default true) are the root's; the flag is also every other game
// object's of the copy (prefabs are stored inactive throughout, and a copy is
// active throughout as the engine's run-time copies are); the fields of
// "transform" replace
// the root Transform's. Each change sets fields of one component of the
// copy: "path" names a game object by the names from the root down,
// separated by '/' ("" or left out: the root), "class" the component's
// class and, for a script behaviour, "script" its script class (named by
// the behaviour or by the MonoScript its "m_Script" names); the fields are
// set after the prefab's, with references in this file's terms. Copies of
// copies work through any chain of files that does not lead back to itself.
//
// A description is untrusted input: every fault is reported as a DataError
// naming the description file and the place in it.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"
#include "tools/DataBuilder/NoteSequence.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The managed class of a script behaviour's script.
struct ScriptClassDescription
{
    std::string assembly;
    std::string nameSpace;
    // Empty when the object names no script class.
    std::string className;
};

// The geometry of a described mesh, checked: at most 65535 positions,
// normals none or one per position, every submesh whole triangles of indices
// below the position count.
struct MeshDescription
{
    bool present = false;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<std::vector<UInt32>> subMeshes;
};

// The longest sound a described clip holds, in seconds.
constexpr double kMaximumDescribedSoundSeconds = 60.0;

// The sine of a described clip, checked: a rate of 8000 to 192000 frames a
// second, a frequency above 0 and below half the rate, a length above 0 and
// at most kMaximumDescribedSoundSeconds, an amplitude of 0 to 1.
struct ToneDescription
{
    bool present = false;
    double frequency = 0.0;
    double seconds = 0.0;
    int rate = 0;
    double amplitude = 0.0;
};

// The WAV file of a tone: mono, 16-bit PCM, round(seconds × rate) frames.
std::vector<UInt8> MakeToneWAV(const ToneDescription& tone);
// A mono 16-bit PCM WAV file of the samples at rate frames a second.
std::vector<UInt8> MakeMonoWAV(int rate, const std::vector<SInt16>& samples);

// One step of a prefab copy from the file sourceFile into another: a local
// reference of sourceFile to an object of the copied hierarchy moves to the
// copy's local ID (still local); any other local reference becomes a
// reference to that object of sourceFile. References to other files stay.
struct CopyStep
{
    std::string sourceFile;
    std::map<SInt32, SInt32> localIDs;
};

// A reference as a description gives it: a local ID of the file it is
// described in (file empty), or the object localID of file; localID 0 is
// none.
struct DescribedReference
{
    std::string file;
    long long localID = 0;
};

// The reference carried through the copy steps, in order, into the file the
// last step copies into.
DescribedReference CarryReference(DescribedReference reference,
                                  const std::vector<std::shared_ptr<const CopyStep>>& steps);

// Fields described in the terms of another file (a prefab's, or a change of
// a copy): its references reach this file through steps (none: this file's
// own terms).
struct FieldLayer
{
    nlohmann::json fields = nlohmann::json::object();
    // Where the fields were described, for messages.
    std::string where;
    std::vector<std::shared_ptr<const CopyStep>> steps;
};

// One object of the file, with its fields as the description gives them.
struct ObjectDescription
{
    SInt32 localID = 0;
    std::string className;
    ScriptClassDescription script;
    MeshDescription mesh;
    ToneDescription tone;
    NoteSequenceDescription notes;
    // Set before fields, in order: the fields of a copied object as its
    // prefab (and the copies it came through) described them, then the
    // changes of the copy.
    std::vector<FieldLayer> layers;
    // In this file's terms; set last. A copied object holds its hierarchy
    // links here, and the root its name, active flag and transform.
    nlohmann::json fields = nlohmann::json::object();
    // Where the object was described, for messages.
    std::string where;
};

struct FileDescription
{
    // The description's own path, for messages.
    std::string descriptionPath;
    // In ascending local-ID order.
    std::vector<ObjectDescription> objects;
};

// The expanded description of the file named fileName (a data file name
// such as "gameplay.assets") among those built with the one being read, or
// null when there is none; where names the place that asks, for messages.
// Prefab copies read the hierarchies they copy through it.
typedef std::function<const FileDescription*(const std::string& fileName, const std::string& where)> DescriptionLookup;

// Reads and expands a description; copies find their prefabs through lookup
// (without one, every copy is refused). The engine's class registry must be
// initialized (component class IDs are looked up).
FileDescription ReadFileDescription(const std::string& path, const DescriptionLookup& lookup = nullptr);
// Whether the description at path makes "mainData" (its file name is
// "mainData.json"): its hierarchies then take local IDs from 19 on, above the
// global manager slots, and an explicit hierarchy id below 19 is refused;
// entries of "objects" keep their ids.
bool IsMainDataDescription(const std::string& path);
// The same for text already in memory; path names it in messages and tells a
// "mainData" description apart.
FileDescription ParseFileDescription(const std::string& text, const std::string& path,
                                     const DescriptionLookup& lookup = nullptr);
// The name of the data file a description makes: its file name without
// ".json" ("Data/Game/gameplay.assets.json" -> "gameplay.assets").
std::string DescribedFileName(const std::string& path);

// For the readable forms' readers:
// Refuses a key of the JSON object value that allowed does not list, naming
// the place (where) and the allowed keys.
void CheckDescriptionKeys(const nlohmann::json& value, std::initializer_list<const char*> allowed,
                          const std::string& where);

// The bounds of a described number.
struct DescribedRange
{
    double low;
    double high;
    bool lowIncluded;
    bool highIncluded;
};
// The number at key of the JSON object owner (at where), within range; a
// missing key is refused as what the owner (e.g. "a tone") needs.
double TakeDescribedNumber(const nlohmann::json& owner, const char* key, const DescribedRange& range,
                           const char* ownerNoun, const std::string& where);
// The "rate" of a described sound at where: whole frames a second from 8000
// to 192000.
int TakeDescribedSampleRate(const nlohmann::json& owner, const std::string& where);
