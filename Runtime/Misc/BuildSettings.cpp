/*
 * Turns the build's level list into data file names and answers lookups by level index or scene
 * name. AfterLoad must run once the data is read: it fills m_LevelPaths, which is not serialized
 * and which GetLevelPathName reads. Both lists keep the same length, so one index serves either.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Version.h"
#include "Runtime/Utilities/Word.h"

static const char kDefaultVersion[] = "1.6.0";

BuildSettings::BuildSettings(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NumericVersion(SInt32(::GetNumericVersion(kDefaultVersion))),
      m_Version(kDefaultVersion)
{
}

BuildSettings::~BuildSettings() = default;

void BuildSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The copy only sets the length; each entry is replaced below.
    m_LevelPaths = m_Levels;
    if (m_Levels.empty())
    {
        // A build always has level 0.
        m_LevelPaths.push_back("mainData");
        // Keeps both lists at one entry, so GetLevelCount gives 1.
        m_Levels.push_back(std::string());
    }
    else
    {
        m_LevelPaths[0] = "mainData";
        // Three levels give "mainData", "level0" and "level1".
        for (size_t index = 1; index < m_LevelPaths.size(); ++index)
            m_LevelPaths[index] = Format("level%d", int(index) - 1);
    }
    // Not serialized, so it is packed again from the version just read.
    m_NumericVersion = SInt32(::GetNumericVersion(m_Version.c_str()));
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || size_t(index) >= m_LevelPaths.size())
        return std::string();
    return m_LevelPaths[size_t(index)];
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (int index = 0; index < int(m_Levels.size()); ++index)
    {
        // Only the stored side is stripped: "Scenes/Town.unity" is found as "town", but not by its
        // full path.
        if (StrICmp(GetLevelName(index).c_str(), name.c_str()) == 0)
            return index;
    }
    return -1;
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= m_Levels.size())
        return std::string();
    return PathWithoutExtension(PathFileName(m_Levels[size_t(index)]));
}

static Object* ProduceBuildSettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<BuildSettings>(label, mode, __FILE__, __LINE__);
}

void BuildSettings::RegisterClass()
{
    RegisterDerivedClass<BuildSettings>(&ProduceBuildSettings);
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetGameManager(ManagerContext::kBuildSettings));
}

BuildSettings* GetBuildSettingsIfExists()
{
    // A null manager stays null through the cast, so callers must test the result.
    return static_cast<BuildSettings*>(GetGameManagerIfExists(ManagerContext::kBuildSettings));
}
