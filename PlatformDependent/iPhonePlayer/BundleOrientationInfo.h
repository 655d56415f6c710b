#pragma once

// The bundle's orientation keys "UIInterfaceOrientation" (one value) and
// "UISupportedInterfaceOrientations" (a list), read from the small text file
// "Orientation.info" in the bundle folder. Format, one key a line:
//   UIInterfaceOrientation = UIInterfaceOrientationLandscapeLeft
//   UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, ...
// Blank lines and lines starting with '#' are skipped. Values are the four
// UIInterfaceOrientation names. Anything else is refused as a whole with a
// sentence naming the line, and the keys then read as absent.

#include <cstddef>
#include <string>
#include <vector>

struct BundleOrientationInfo
{
    // Empty when absent.
    std::string interfaceOrientation;
    std::vector<std::string> supportedOrientations;
};

// Parses bytes; false with error set (info left empty) when malformed.
bool ParseBundleOrientationInfo(const char* data, size_t size, BundleOrientationInfo& info, std::string& error);

// The process-wide keys: read from the bundle folder's file at first use
// (absent file: both keys absent; malformed: logged, both absent). Tests set
// them directly.
const BundleOrientationInfo& GetBundleOrientationInfo();
void SetBundleOrientationInfo(const BundleOrientationInfo& info);
// The file name in the bundle folder.
extern const char* const kBundleOrientationFileName;
