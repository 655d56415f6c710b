#include "Runtime/Misc/Screenshot.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>

namespace
{
constexpr int kMaximumSuperSize = 16;

struct ScreenshotRequest
{
    bool pending = false;
    std::string path;
    int superSize = 0;
};

ScreenshotRequest gRequest;
} // namespace

bool QueueScreenshot(const std::string& fileName, int superSize)
{
    // The name comes from a script: it must stay inside the folder.
    std::string path;
    const std::string documents = GetDocumentsDirectory();
    if (documents.empty() || !PathJoinChecked(documents, fileName, path))
    {
        ErrorString(Format("Screenshot '%s' was not queued: the file name must be a relative name inside the "
                           "Documents folder.",
                           fileName.c_str()));
        return false;
    }
    gRequest.pending = true;
    gRequest.path = path;
    gRequest.superSize = std::clamp(superSize, 0, kMaximumSuperSize);
    return true;
}

bool IsScreenshotRequested()
{
    return gRequest.pending;
}

bool TakeScreenshotRequest(std::string& path, int& superSize)
{
    if (!gRequest.pending)
        return false;
    path = gRequest.path;
    superSize = gRequest.superSize;
    gRequest = ScreenshotRequest();
    return true;
}
