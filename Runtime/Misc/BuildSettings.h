#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <map>
#include <string>
#include <vector>

// Describes the built game: its levels in build order (from which the level
// file names are derived), the build's version and two build switches. One of
// the settings managers read from the main data file before graphics start.
class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, kClassIDBuildSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // No levels, dynamic batching and debug build on, version "1.6.0".
    BuildSettings(MemLabel label, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Derives the level file names and the numeric version. An empty level
    // list becomes one level with an empty name stored in "mainData".
    void AfterLoad(AfterLoadMode mode) override;

    // The file name of the level: "mainData" for level 0, "level<i - 1>" for
    // level i; empty when the index is out of range.
    std::string GetLevelPathName(int index) const;
    // The first level whose scene name without folder and extension equals
    // name ignoring ASCII case; -1 when none does.
    int GetLevelIndex(const std::string& name) const;
    // The level's scene name without folder and extension; empty when the
    // index is out of range.
    std::string GetLevelName(int index) const;
    int GetLevelCount() const { return int(m_Levels.size()); }

    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    void SetEnableDynamicBatchingForTests(bool enable) { m_EnableDynamicBatching = enable; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    const std::string& GetVersion() const { return m_Version; }
    // The version packed as GetNumericVersion does.
    SInt32 GetNumericVersion() const { return m_NumericVersion; }

    static void RegisterClass();

private:
    static constexpr int kReservedFlagCount = 8;

    std::vector<std::string> m_Levels;
    std::vector<std::string> m_LevelPaths;
    // A hash per class ID; nothing reads it at run time.
    std::map<SInt32, UInt32> m_RuntimeClassHashes;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    SInt32 m_NumericVersion = 0;
    std::string m_Version;
    // Stored fields this player reads and does not use; kept so that a
    // written object gives back the bytes it was read from.
    bool m_ReservedFlags[kReservedFlagCount] = {};
    std::string m_ReservedText;
};

// The manager of manager-context slot 11.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsIfExists();

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Levels, "levels");
    static const char* const kReservedFlagNames[kReservedFlagCount] = {
        "reserved0", "reserved1", "reserved2", "reserved3", "reserved4", "reserved5", "reserved6", "reserved7",
    };
    for (int index = 0; index < kReservedFlagCount; ++index)
        transfer.Transfer(m_ReservedFlags[index], kReservedFlagNames[index]);
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_ReservedText, "reservedText");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
}
