#pragma once

#include "Runtime/BaseClasses/ClassIDs.h"

#include <string>
#include <vector>

class Object;

// The table of the engine's own assets (shaders, the default font, primitive
// meshes, default materials and textures, the default GUI skin) in the
// built-in resources file. Each entry maps (file name, class) to a fixed local
// ID in that file and to the InstanceID the persistent manager gave it; the
// object is loaded on first request and again after it was unloaded. One
// instance for the process; main thread only.
class BuiltinResourceManager
{
public:
    // One registered asset.
    struct Resource
    {
        // The registered text itself (not copied): a literal.
        const char* name = nullptr;
        // -1 when no class of the registered name exists.
        ClassID classID = kClassIDNone;
        SInt32 localID = 0;
        InstanceID instanceID = 0;
    };

    BuiltinResourceManager();

    // Sets the resource file path ("Library/orvex default resources", which
    // the persistent manager remaps to the data folder), registers the whole
    // table and sorts it by (name, class). Refills the table when called
    // again (for a new persistent manager). Needs the persistent manager.
    void InitializeResources();

    // Appends one entry (name is kept, not copied) and returns its InstanceID;
    // the object is not loaded. 0 without a persistent manager.
    InstanceID RegisterResource(SInt32 localID, const char* name, const char* className);
    InstanceID RegisterShader(SInt32 localID, const char* name);

    // The object of the entry (name, classID), loaded when needed. Null
    // without a message for a pair that is not in the table; null with an
    // error when the entry's object cannot be loaded or is of another class.
    Object* GetResource(ClassID classID, const std::string& name);

    // Sorted once InitializeResources has run.
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    // Empty before InitializeResources.
    const std::string& GetResourceFilePath() const { return m_ResourceFilePath; }

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourceFilePath;
};

BuiltinResourceManager& GetBuiltinResourceManager();
