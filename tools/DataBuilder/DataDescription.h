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
// The builder writes a mono 16-bit PCM WAV of that sine as the clip's
// "m_AudioData" (type WAV, a decompressed sample), so the description holds
// no sound bytes.
//
// A font (class "Font") may give its glyphs as pictures beside its "fields"
// ("glyphs", FontGlyphs.h): the builder packs them into the font's texture and
// fills the glyph records of the font.
//
// A description is untrusted input: every fault is reported as a DataError
// naming the description file and the place in it.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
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

// The sine of a described clip, checked: a rate of 8000 to 192000 frames a
// second, a frequency above 0 and below half the rate, a length above 0 and
// at most 60 seconds, an amplitude of 0 to 1.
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

// One object of the file, with its fields as the description gives them.
struct ObjectDescription
{
    SInt32 localID = 0;
    std::string className;
    ScriptClassDescription script;
    MeshDescription mesh;
    ToneDescription tone;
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

// Reads and expands a description. The engine's class registry must be
// initialized (component class IDs are looked up).
FileDescription ReadFileDescription(const std::string& path);
// Whether the description at path makes "mainData" (its file name is
// "mainData.json"): its hierarchies then take local IDs from 19 on, above the
// global manager slots, and an explicit hierarchy id below 19 is refused;
// entries of "objects" keep their ids.
bool IsMainDataDescription(const std::string& path);
// The same for text already in memory; path names it in messages and tells a
// "mainData" description apart.
FileDescription ParseFileDescription(const std::string& text, const std::string& path);
// Refuses a key of the JSON object value that allowed does not list, naming
// the place (where) and the allowed keys. For the readable forms' readers.
void CheckDescriptionKeys(const nlohmann::json& value, std::initializer_list<const char*> allowed,
                          const std::string& where);
