#pragma once

// What the engine asks the platform about the machine it runs on. Values that
// cannot change while the process runs are computed at the first call and
// kept; the overrides below exist so tests and tools can describe another
// device, and are set before the first query.

#include <string>

// Number of processors the calling thread may run on (its affinity mask, which
// a thread inherits from the one that made it: for the main thread, the
// process's), or the override when one is set; the processors online when the
// mask cannot be read; at least 1. The job scheduler starts one worker fewer
// than this. Read anew at every call: the mask may change.
int GetProcessorCount();
// Makes GetProcessorCount answer the given count, so that code sized by the
// processor count can be run with several workers on a small machine (tests,
// profiling). A count of 0 or less clears the override. Safe from any thread.
void SetProcessorCountOverride(int count);

// The device's model name ("iPhone3,1", "iPad2,5", ...): the set one, else the
// machine name of uname ("x86_64" here, which no generation matches).
std::string GetDeviceModel();
// Sets the model name; empty goes back to the machine's. Clears the kept
// generation.
void SetDeviceModel(const std::string& model);
// The generation code of a model name: 1-14 for the known models, 10001,
// 10002, 10003 for other iPhone, iPad and iPod models, 0 for anything else.
int DeviceGenerationFromModel(const std::string& model);
// The generation of GetDeviceModel, computed at the first call and kept.
int GetDeviceGeneration();

// The operating-system version text the device reports ("6.1" unless set).
std::string GetSystemVersion();
void SetSystemVersion(const std::string& version);
// Compares two version texts numerically, part by part ("4.10" is above
// "4.9", "5" equals "5.0"): negative, 0 or positive.
int CompareVersions(const std::string& left, const std::string& right);
// Whether the system version is at least version (true unless it orders
// before it).
bool IsSystemVersionAtLeast(const char* version);
// Whether the system version is at least minimum and below maximum.
bool IsIOSVersionInRange(const char* minimum, const char* maximum);

// Megabytes of memory in use or free (sysinfo's total RAM), kept after the
// first success; 0 while it cannot be read.
int GetPhysicalMemoryMB();

// The language code of a language name's first two letters (case does not
// matter): "pt-PT" 28, "zh-Hans" 6, "hr" and "sr" 31, ...; 40 for no known
// language, "C", "POSIX" and names shorter than two characters.
int SystemLanguageFromName(const std::string& name);
// The code of the user's first language: the first of LANGUAGE (its first
// ':'-separated entry), LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, or the set language name. Computed at the first call and kept.
int GetSystemLanguage();
// Sets the language name GetSystemLanguage reads instead of the environment;
// clears the kept code.
void SetSystemLanguageName(const std::string& name);

// Reachability flag bits.
enum ReachabilityFlags
{
    kReachabilityReachable = 2,
    kReachabilityConnectionRequired = 4,
    kReachabilityIsCarrierNetwork = 0x40000,
};
// 0 not reachable, 1 reachable through the carrier's network, 2 through a
// local network.
int InternetReachabilityFromFlags(unsigned flags);
// The flags of this host: reachable when a non-loopback interface is up with
// an address (a local network); false when the interfaces cannot be read.
bool GetReachabilityFlags(unsigned& flags);
int GetInternetReachability();
