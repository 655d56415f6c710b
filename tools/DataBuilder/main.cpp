// orvex-databuilder: writes the player's data folder from text descriptions.
//
//   orvex-databuilder --out DIR [--managed MANAGED_DIR] DESCRIPTION.json...
//   orvex-databuilder --help
//
// With --managed the managed runtime starts once over the assemblies of that
// folder (the engine assembly "OrvexEngine.dll" and every other assembly in
// it), so that script behaviours can name their script class and have their
// script fields described.
//
// Each description "<name>.json" becomes the serialized file DIR/<name>
// ("mainData.json" -> "mainData"); no two may make the same file. A prefab
// copy in one description reads the hierarchy it copies from another of the
// same run, named by the file that one makes. Every description is built before any
// file is written, so a fault leaves the folder as it was. Exit code 0 on
// success, 1 on a fault of a description (reported on standard error with
// the description's path and the place in it), 2 on a bad command line; 0
// after --help, which prints the usage and the options and builds nothing.

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/DataBuilder/DataDescription.h"
#include "tools/DataBuilder/DataError.h"
#include "tools/DataBuilder/DataFileBuilder.h"
#include "tools/DataBuilder/DescriptionSet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const char kUsage[] = "usage: orvex-databuilder --out DIR [--managed MANAGED_DIR] DESCRIPTION.json...\n";
const char kOptions[] =
    "  --out DIR              the folder to write: each DESCRIPTION.json becomes DIR/DESCRIPTION\n"
    "  --managed MANAGED_DIR  start the managed runtime over this folder's assemblies, so behaviours can name "
    "their script class\n"
    "  --help                 print this text\n";
const char kDescriptionExtension[] = ".json";

// Engine log entries that are errors or assertions, made while a description
// is built: the data would not be what the description says.
std::vector<std::string> gEngineErrors;

void RecordEngineError(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    const LogType type = LogTypeFromMode(mode);
    if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
        gEngineErrors.push_back(message);
}

void InitializeEngineClasses()
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
}

// Destroying an object made for a file may clear the log preprocess
// callback (a MonoManager does): the recorder goes back in after each.
void AfterObjectDestroyed()
{
    SetLogPreprocessCallback(&RecordEngineError);
}

struct BuiltFile
{
    std::filesystem::path path;
    std::vector<UInt8> bytes;
};

bool WriteFileAtomically(const BuiltFile& file)
{
    std::filesystem::path temporary = file.path;
    temporary += ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream)
            return false;
        stream.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!stream)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file.path, error);
    return !error;
}
} // namespace

int main(int argc, char** argv)
{
    std::string outFolder;
    std::string managedFolder;
    std::vector<std::string> descriptions;
    for (int index = 1; index < argc; ++index)
    {
        const std::string argument = argv[index];
        if (argument == "--help" || argument == "-h")
        {
            std::printf("%s%s", kUsage, kOptions);
            return 0;
        }
        if (argument == "--out" && index + 1 < argc)
            outFolder = argv[++index];
        else if (argument == "--managed" && index + 1 < argc)
            managedFolder = argv[++index];
        else if (!argument.empty() && argument[0] == '-')
        {
            std::fprintf(stderr, "Unknown option '%s'.\n%s", argument.c_str(), kUsage);
            return 2;
        }
        else
            descriptions.push_back(argument);
    }
    if (outFolder.empty() || descriptions.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    InitializeEngineClasses();
    // No window and no drawing here, but the first Shader made in a process
    // parses the error shader for the installed device's renderer: the null
    // device stands in. Nothing built is parsed or uploaded.
    static GfxDeviceNull device;
    SetGfxDevice(&device);
    if (!managedFolder.empty())
    {
        std::string error;
        if (!StartDataBuilderRuntime(managedFolder, error))
        {
            std::fprintf(stderr, "orvex-databuilder: %s\n", error.c_str());
            return 1;
        }
    }
    SetLogPreprocessCallback(&RecordEngineError);
    InitializeDataBuilderClasses();

    // Prefab copies read the other descriptions of the build.
    DescriptionSet set;
    for (const std::string& descriptionPath : descriptions)
    {
        const std::string fileName = std::filesystem::path(descriptionPath).filename().string();
        const std::size_t extensionLength = sizeof(kDescriptionExtension) - 1;
        if (fileName.size() <= extensionLength ||
            fileName.compare(fileName.size() - extensionLength, extensionLength, kDescriptionExtension) != 0)
        {
            std::fprintf(stderr, "orvex-databuilder: %s: a description's name must end in \".json\".\n",
                         descriptionPath.c_str());
            return 1;
        }
        if (!set.AddFile(descriptionPath))
        {
            std::fprintf(stderr, "orvex-databuilder: %s: another description makes the file '%s' already.\n",
                         descriptionPath.c_str(), DescribedFileName(descriptionPath).c_str());
            return 1;
        }
    }

    std::vector<BuiltFile> files;
    for (const std::string& descriptionPath : descriptions)
    {
        try
        {
            gEngineErrors.clear();
            const FileDescription& description = set.Get(descriptionPath);
            BuiltFile file;
            file.path = std::filesystem::path(outFolder) / DescribedFileName(descriptionPath);
            file.bytes = BuildSerializedFile(description, &AfterObjectDestroyed, set.Lookup());
            if (!gEngineErrors.empty())
                throw DataError("", "the engine reported an error while building it: " + gEngineErrors.front());
            files.push_back(std::move(file));
        }
        catch (const DataError& error)
        {
            std::fprintf(stderr, "orvex-databuilder: %s: %s\n", descriptionPath.c_str(), error.what());
            return 1;
        }
    }

    std::error_code error;
    std::filesystem::create_directories(outFolder, error);
    for (const BuiltFile& file : files)
    {
        if (!WriteFileAtomically(file))
        {
            std::fprintf(stderr, "orvex-databuilder: %s cannot be written.\n", file.path.string().c_str());
            return 1;
        }
    }
    CleanupDataBuilderClasses();
    return 0;
}
