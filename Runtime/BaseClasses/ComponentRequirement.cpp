/*
 * Turns two fixed tables of class names into maps keyed by class ID, and answers queries from
 * them. Both query functions call InitializeComponentRequirements first, so callers need no setup
 * beyond a filled class registry. Requirements are spread to derived classes while the map is
 * built, so a query is a single lookup. Permission to appear more than once is stored for the
 * named class alone.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"

#include "Runtime/BaseClasses/Object.h"

#include <algorithm>
#include <map>

namespace
{
// Names are used instead of class IDs so that a row can mention a class that is not registered in
// this player.
struct RequirementRow
{
    const char* className;
    const char* requiredClassName;
};

// Each class stands for itself and every class derived from it. Rows and
// entries naming a class the player does not register add nothing.
const RequirementRow kRequirementRows[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Cloth", "Transform"},
    {"ClothRenderer", "InteractiveCloth"},
    {"SkinnedCloth", "SkinnedMeshRenderer"},
};

// Exact classes, not their subclasses: every script behaviour shares the
// class of "MonoBehaviour" and may therefore be added any number of times.
const char* const kAllowsMultiple[] = {"HingeJoint",  "FixedJoint", "CharacterJoint", "ConfigurableJoint",
                                       "AudioSource", "Skybox",     "MonoBehaviour",  "NetworkView"};

bool gRequirementsInitialized = false;

// Being a function-local static, the map is constructed on first use and does not depend on the
// order in which other statics are set up.
std::map<ClassID, std::vector<ClassID>>& RequiredComponents()
{
    static std::map<ClassID, std::vector<ClassID>> table;
    return table;
}

std::map<ClassID, bool>& AllowsMultiple()
{
    static std::map<ClassID, bool> table;
    return table;
}

void RegisterComponentRequirement(const char* className, const char* requiredClassName)
{
    // Both names must resolve before anything is stored, so one unknown name drops the whole row.
    const ClassID classID = Object::StringToClassID(className);
    const ClassID requiredClassID = Object::StringToClassID(requiredClassName);
    if (classID == kClassIDNone || requiredClassID == kClassIDNone)
        return;

    std::vector<ClassID> derived;
    // Passing false keeps abstract classes in the result, so they can be queried too.
    Object::FindAllDerivedClasses(classID, derived, false);
    for (ClassID derivedClassID : derived)
    {
        std::vector<ClassID>& required = RequiredComponents()[derivedClassID];
        // Inserting at the lower bound keeps the list ascending and free of duplicates. With 4 and
        // 20 stored, adding 9 gives 4, 9, 20, and adding 20 again changes nothing. A class can get
        // the same requirement from its own row and from a base's row.
        std::vector<ClassID>::iterator position = std::lower_bound(required.begin(), required.end(), requiredClassID);
        if (position == required.end() || *position != requiredClassID)
            required.insert(position, requiredClassID);
    }
}
} // namespace

void InitializeComponentRequirements()
{
    // FindRequiredComponents returns references into the map, and building just once keeps them
    // valid.
    if (gRequirementsInitialized)
        return;
    gRequirementsInitialized = true;

    RequiredComponents().clear();
    AllowsMultiple().clear();
    for (const RequirementRow& row : kRequirementRows)
        RegisterComponentRequirement(row.className, row.requiredClassName);
    for (const char* className : kAllowsMultiple)
    {
        const ClassID classID = Object::StringToClassID(className);
        if (classID != kClassIDNone)
            AllowsMultiple()[classID] = true;
    }
}

const std::vector<ClassID>& FindRequiredComponents(ClassID classID)
{
    // A static empty vector gives the returned reference something that outlives the call.
    static const std::vector<ClassID> kNone;
    InitializeComponentRequirements();
    // A find is used because operator[] would add an empty entry for each class that is asked
    // about.
    std::map<ClassID, std::vector<ClassID>>::const_iterator found = RequiredComponents().find(classID);
    return found != RequiredComponents().end() ? found->second : kNone;
}

bool AllowsMultipleComponents(ClassID classID)
{
    InitializeComponentRequirements();
    std::map<ClassID, bool>::const_iterator found = AllowsMultiple().find(classID);
    return found != AllowsMultiple().end() && found->second;
}
