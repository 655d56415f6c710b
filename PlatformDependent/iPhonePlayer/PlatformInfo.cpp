/*
 * Answers queries about the machine by reading the C library and the kernel, with setters that let
 * a caller describe another device. One mutex-guarded state object holds the set values and the
 * answers worked out from them; the processor override is a separate atomic. Generation and
 * language are worked out on demand and kept, and the setter of their input drops the kept answer
 * so that the next query works it out again. Processor count and reachability are read afresh at
 * each call.
 */
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

namespace
{
// 0: no override.
std::atomic<int> gProcessorCountOverride{0};
// The largest processor set GetProcessorCount asks for.
constexpr int kMaxAffinityProcessors = 1 << 16;

// Shared by the getters and setters below, which hold the mutex while they touch it. The two Kept
// flags say whether the number beside them still matches the name it was worked out from.
struct PlatformInfoState
{
    std::mutex mutex;
    std::string model;
    bool generationKept = false;
    int generation = 0;
    std::string systemVersion = "6.1";
    std::string languageName;
    // Separate from the name itself, because a name set to empty still replaces the environment
    // and then gives code 40.
    bool languageNameSet = false;
    bool languageKept = false;
    int language = 40;
    // 0 means not read yet, so a failed read is tried again at the next call.
    int memoryMB = 0;
};

PlatformInfoState& GetInfoState()
{
    // Built at the first call, so code running during static initialisation elsewhere can already
    // use it.
    static PlatformInfoState state;
    return state;
}

// A text shorter than the prefix compares unequal: compare clamps the length, so "iP" does not
// start with "iPhone".
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

constexpr int kNoLanguage = 40;

struct LanguageCode
{
    const char* name;
    int code;
};

// In the order they are tried.
const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
    {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};

std::string EnvironmentLanguageName()
{
    // The first variable that gives a non-empty name wins. With LANGUAGE=":de" the first entry is
    // empty, so the search moves on to LC_ALL rather than to "de".
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0')
            continue;
        std::string name(value);
        // LANGUAGE lists languages by preference.
        const size_t separator = name.find(':');
        if (separator != std::string::npos)
            name.resize(separator);
        if (!name.empty())
            return name;
    }
    return std::string();
}

// Numeric parts of a version text; a part stops at its first non-digit.
std::vector<long> VersionParts(const std::string& version)
{
    std::vector<long> parts;
    size_t position = 0;
    // The <= lets an empty text or a trailing dot still give a part: "" gives {0} and "6." gives
    // {6, 0}.
    while (position <= version.size())
    {
        const size_t end = version.find('.', position);
        const std::string part =
            version.substr(position, end == std::string::npos ? std::string::npos : end - position);
        parts.push_back(std::strtol(part.c_str(), nullptr, 10));
        if (end == std::string::npos)
            break;
        position = end + 1;
    }
    return parts;
}
} // namespace

int GetProcessorCount()
{
    const int overrideCount = gProcessorCountOverride.load();
    if (overrideCount > 0)
        return overrideCount;
    // The processors this thread may run on, which for the main thread at
    // start-up are the process's: a player started on some of the machine's
    // processors (taskset, a container's processor set) sizes its work for
    // those. A machine with more processors than the fixed set holds needs a
    // larger set.
    for (int processors = CPU_SETSIZE; processors <= kMaxAffinityProcessors; processors *= 2)
    {
        // The set is allocated because its size varies, so the _S macros must be given the same
        // byte size as the system call. It is freed on each pass before any return.
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr)
            break;
        const size_t size = CPU_ALLOC_SIZE(processors);
        const bool read = sched_getaffinity(0, size, set) == 0;
        // Saved at once, since later library calls may change errno.
        const int error = errno;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (count > 0)
            return count;
        // EINVAL is the answer when the set is smaller than the kernel's mask, so only then is a
        // doubled set worth trying. Any other error, or a mask that was read but is empty, goes to
        // the fallback below.
        if (read || error != EINVAL)
            break;
    }
    // Without an affinity mask, the processors online.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

void SetProcessorCountOverride(int count)
{
    gProcessorCountOverride.store(count > 0 ? count : 0);
}

std::string GetDeviceModel()
{
    {
        // The inner block releases the mutex before uname, which needs no shared state.
        PlatformInfoState& state = GetInfoState();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.model.empty())
            return state.model;
    }
    utsname name;
    if (uname(&name) != 0)
        return std::string();
    return name.machine;
}

void SetDeviceModel(const std::string& model)
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.model = model;
    // Without this, GetDeviceGeneration would go on answering for the previous model.
    state.generationKept = false;
}

int DeviceGenerationFromModel(const std::string& model)
{
    // A rule matches either the whole name or just its start. The broad family rules must stay
    // last, or they would hide the specific ones: "iPhone3,1" stops at "iPhone3," with 8, while
    // "iPhone2,2" misses the exact "iPhone2,1" and falls through to "iPhone" with 10001.
    struct Rule
    {
        const char* name;
        bool prefix;
        int code;
    };
    // In the order they are tried.
    static const Rule kRules[] = {
        {"iPhone1,1", false, 1}, {"iPhone1,2", false, 2}, {"iPhone2,1", false, 3}, {"iPhone3,", true, 8},
        {"iPhone4,", true, 11},  {"iPhone5,", true, 13},  {"iPod1,1", false, 4},   {"iPod2,1", false, 5},
        {"iPod3,1", false, 6},   {"iPod4,1", false, 9},   {"iPod5,", true, 14},    {"iPad1,1", false, 7},
        {"iPad2,", true, 10},    {"iPad3,", true, 12},    {"iPhone", true, 10001}, {"iPad", true, 10002},
        {"iPod", true, 10003},
    };
    for (const Rule& rule : kRules)
    {
        if (rule.prefix ? StartsWith(model, rule.name) : model == rule.name)
            return rule.code;
    }
    return 0;
}

int GetDeviceGeneration()
{
    // Fetched before locking, because GetDeviceModel takes the same mutex and std::mutex cannot be
    // locked twice by one thread.
    const std::string model = GetDeviceModel();
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.generationKept)
    {
        state.generation = DeviceGenerationFromModel(model);
        state.generationKept = true;
    }
    return state.generation;
}

std::string GetSystemVersion()
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.systemVersion;
}

void SetSystemVersion(const std::string& version)
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.systemVersion = version;
}

int CompareVersions(const std::string& left, const std::string& right)
{
    std::vector<long> leftParts = VersionParts(left);
    std::vector<long> rightParts = VersionParts(right);
    // The shorter version is padded with zeros, so "5" becomes {5, 0} against "5.0" and compares
    // equal. The first differing part decides: "4.10" against "4.9" is settled by 10 > 9.
    const size_t count = std::max(leftParts.size(), rightParts.size());
    leftParts.resize(count, 0);
    rightParts.resize(count, 0);
    for (size_t index = 0; index < count; ++index)
    {
        if (leftParts[index] != rightParts[index])
            return leftParts[index] < rightParts[index] ? -1 : 1;
    }
    return 0;
}

bool IsSystemVersionAtLeast(const char* version)
{
    return CompareVersions(GetSystemVersion(), version) >= 0;
}

bool IsIOSVersionInRange(const char* minimum, const char* maximum)
{
    // Read once, so both bounds are tested against the same text even if another thread sets the
    // version meanwhile.
    const std::string version = GetSystemVersion();
    // A null bound is read as an empty text, which is version 0. With version "6.1" a null minimum
    // therefore passes, while a null maximum makes the answer false.
    return CompareVersions(version, minimum != nullptr ? minimum : "") >= 0 &&
           CompareVersions(version, maximum != nullptr ? maximum : "") < 0;
}

int GetPhysicalMemoryMB()
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.memoryMB == 0)
    {
        struct sysinfo info;
        if (sysinfo(&info) == 0)
        {
            // Both factors are widened before multiplying, so the product is not cut to a narrower
            // unsigned long. The shift rounds down to whole megabytes: 2147483648 bytes give 2048.
            const unsigned long long bytes =
                static_cast<unsigned long long>(info.totalram) * static_cast<unsigned long long>(info.mem_unit);
            state.memoryMB = static_cast<int>(bytes >> 20);
        }
    }
    return state.memoryMB;
}

int SystemLanguageFromName(const std::string& name)
{
    if (name.size() < 2)
        return kNoLanguage;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    const char second = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    for (const LanguageCode& language : kLanguageCodes)
    {
        if (language.name[0] == first && language.name[1] == second)
            return language.code;
    }
    // "C" and "POSIX" name no language and match none of the codes.
    return kNoLanguage;
}

int GetSystemLanguage()
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.languageKept)
    {
        // Runs under the lock, which is fine since neither helper touches the shared state. Later
        // changes to the environment have no effect once the code is kept.
        state.language = SystemLanguageFromName(state.languageNameSet ? state.languageName : EnvironmentLanguageName());
        state.languageKept = true;
    }
    return state.language;
}

void SetSystemLanguageName(const std::string& name)
{
    PlatformInfoState& state = GetInfoState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.languageName = name;
    state.languageNameSet = true;
    state.languageKept = false;
}

// A required connection counts as unreachable except on a carrier network. Flags 2 give 2, flags
// 2|4 give 0, and flags 2|4|0x40000 give 1.
int InternetReachabilityFromFlags(unsigned flags)
{
    const bool reachable = (flags & kReachabilityReachable) != 0;
    const bool carrier = (flags & kReachabilityIsCarrierNetwork) != 0;
    const bool connectionRequired = (flags & kReachabilityConnectionRequired) != 0;
    if (reachable && (!connectionRequired || carrier))
        return carrier ? 1 : 2;
    return 0;
}

bool GetReachabilityFlags(unsigned& flags)
{
    flags = 0;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface must be both enabled and running. Entries without an address are skipped,
        // and one matching entry is enough to set the flag.
        const bool up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        if (up && (entry->ifa_flags & IFF_LOOPBACK) == 0 && entry->ifa_addr != nullptr)
            flags |= kReachabilityReachable;
    }
    // The list belongs to this function once getifaddrs succeeds; the failure return above has
    // nothing to free.
    freeifaddrs(interfaces);
    return true;
}

int GetInternetReachability()
{
    // Failing to read the interfaces is reported the same way as having none.
    unsigned flags = 0;
    if (!GetReachabilityFlags(flags))
        return 0;
    return InternetReachabilityFromFlags(flags);
}
