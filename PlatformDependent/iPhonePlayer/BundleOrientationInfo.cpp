/*
 * Turns the orientation file's text into a cached BundleOrientationInfo. GetBundleOrientationInfo
 * reads a bounded number of bytes on first use, hands them to the strict line parser and keeps the
 * outcome, good or bad, for the rest of the process. SetBundleOrientationInfo replaces the same
 * cached value, and when it is called first the file is not read at all.
 */
#include "PlatformDependent/iPhonePlayer/BundleOrientationInfo.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <fstream>
#include <iterator>
#include <optional>

const char* const kBundleOrientationFileName = "Orientation.info";

namespace
{
// A file of more than this is not an orientation file.
constexpr size_t kMaxFileSize = 4096;

const char* const kOrientationNames[] = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                         "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"};

// Stripping the carriage return as well lets files with CRLF line ends parse like those with plain
// newlines. Text made only of these characters gives an empty string.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsOrientationName(const std::string& name)
{
    for (const char* known : kOrientationNames)
        if (name == known)
            return true;
    return false;
}

// Without a value until the first read or set; holding empty keys is a different state, meaning
// the file was already tried.
std::optional<BundleOrientationInfo> gInfo;
} // namespace

// Works on a local copy and assigns info only at the end, so an error on a late line does not
// leave keys from earlier lines behind. Empty input succeeds with both keys absent.
bool ParseBundleOrientationInfo(const char* data, size_t size, BundleOrientationInfo& info, std::string& error)
{
    info = BundleOrientationInfo();
    if (size > kMaxFileSize)
    {
        error = "The orientation file is larger than " + std::to_string(kMaxFileSize) + " bytes.";
        return false;
    }
    BundleOrientationInfo parsed;
    bool haveOrientation = false;
    bool haveSupported = false;
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < size)
    {
        ++lineNumber;
        size_t lineEnd = lineStart;
        while (lineEnd < size && data[lineEnd] != '\n')
            ++lineEnd;
        const std::string line = Trim(std::string(data + lineStart, lineEnd - lineStart));
        // Steps over the newline. A last line without one ends at size, which puts lineStart at
        // size + 1 and ends the loop.
        lineStart = lineEnd + 1;
        const std::string where = "Line " + std::to_string(lineNumber) + " of the orientation file ";
        // Tested before comments are skipped, so a zero byte inside a comment also refuses the
        // file.
        if (line.find('\0') != std::string::npos)
        {
            error = where + "holds a zero byte.";
            return false;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line. A second one stays in the value, which then matches no
        // orientation name.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            error = where + "has no '='.";
            return false;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        if (key == "UIInterfaceOrientation")
        {
            if (haveOrientation)
            {
                error = where + "repeats the key UIInterfaceOrientation.";
                return false;
            }
            if (!IsOrientationName(value))
            {
                error = where + "names an unknown orientation.";
                return false;
            }
            parsed.interfaceOrientation = value;
            haveOrientation = true;
        }
        else if (key == "UISupportedInterfaceOrientations")
        {
            if (haveSupported)
            {
                error = where + "repeats the key UISupportedInterfaceOrientations.";
                return false;
            }
            size_t itemStart = 0;
            // The comparison includes the end so that an empty item there is seen. For "A,B" the
            // items start at 0 and 2, and the next start, 4, is past the size of 3. For "A," the
            // second start, 2, equals the size, giving an empty item that is refused; an empty
            // value is refused the same way.
            while (itemStart <= value.size())
            {
                size_t comma = value.find(',', itemStart);
                if (comma == std::string::npos)
                    comma = value.size();
                const std::string item = Trim(value.substr(itemStart, comma - itemStart));
                if (!IsOrientationName(item))
                {
                    error = where + "names an unknown orientation in its list.";
                    return false;
                }
                // File order is kept, and a name listed twice is stored twice.
                parsed.supportedOrientations.push_back(item);
                itemStart = comma + 1;
            }
            haveSupported = true;
        }
        else
        {
            error = where + "has an unknown key.";
            return false;
        }
    }
    info = parsed;
    return true;
}

const BundleOrientationInfo& GetBundleOrientationInfo()
{
    if (gInfo.has_value())
        return *gInfo;
    // Filled before the file is opened, so a missing or malformed file is remembered as absent
    // keys and is neither read nor logged again.
    gInfo.emplace();
    std::ifstream file(PathJoin(GetBundlePath(), kBundleOrientationFileName), std::ios::binary);
    if (!file)
        return *gInfo;
    std::string bytes;
    // One byte above the limit is enough to expose an oversized file: 4097 bytes arrive and the
    // parser refuses them, without the rest being loaded.
    bytes.resize(kMaxFileSize + 1);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
    std::string error;
    BundleOrientationInfo info;
    if (ParseBundleOrientationInfo(bytes.data(), bytes.size(), info, error))
        *gInfo = info;
    else
        ErrorString(error + " Its orientation keys are ignored.");
    return *gInfo;
}

// Once a value exists it is assigned in place, so references handed out earlier by
// GetBundleOrientationInfo show the new keys.
void SetBundleOrientationInfo(const BundleOrientationInfo& info)
{
    gInfo = info;
}
