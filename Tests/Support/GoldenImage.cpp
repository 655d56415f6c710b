#include "Tests/Support/GoldenImage.h"

#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Tests/Support/TestPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace GoldenImage
{
namespace
{
// Owns the one level the decoder asks for.
class OwnedDestination : public ImageDecodeDestination
{
public:
    bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override
    {
        image = Image(width, height, format);
        level = image;
        return image.IsValid();
    }
    Image image;
};

bool UpdateRequested()
{
    const char* value = std::getenv("ORVEX_UPDATE_GOLDENS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : executable.parent_path().string();
}

// The source converted to tightly packed RGBA.
Image ToRGBA(const ImageReference& source)
{
    Image rgba(source.GetWidth(), source.GetHeight(), kTexFormatRGBA32);
    rgba.BlitImage(source, BlitCopy);
    return rgba;
}

// Writes the picture, creating the folder; the path or an error text.
std::string Write(const ImageReference& image, const std::string& folder, const std::string& file)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (std::filesystem::path(folder) / file).string();
    if (error || !ConvertImageToPNGFile(image, path))
        return "(could not write " + path + ")";
    return path;
}
} // namespace

std::string GoldenPath(const std::string& area, const std::string& name)
{
    return (std::filesystem::path(TestsSourceFolder()) / area / "Golden" / (name + ".png")).string();
}

std::string OutputFolder(const std::string& area)
{
    if (const char* folder = std::getenv("ORVEX_GOLDEN_OUTPUT_DIR"); folder != nullptr && folder[0] != '\0')
        return (std::filesystem::path(folder) / area).string();
    return (std::filesystem::path(ExecutableFolder()) / "GoldenOutput" / area).string();
}

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, const ImageReference& actual)
{
    return MatchesGoldenFile(GoldenPath(area, name), OutputFolder(area), name, actual);
}

testing::AssertionResult MatchesGoldenFile(const std::string& goldenPath, const std::string& folder,
                                           const std::string& name, const ImageReference& actualSource)
{
    if (!actualSource.IsValid())
        return testing::AssertionFailure() << "golden " << name << ": the actual picture has no pixels";
    const Image actual = ToRGBA(actualSource);

    if (UpdateRequested())
    {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path(), error);
        if (error || !ConvertImageToPNGFile(actual, goldenPath))
            return testing::AssertionFailure() << "golden " << name << ": could not write " << goldenPath;
        std::printf("[golden] wrote %s\n", goldenPath.c_str());
        return testing::AssertionSuccess();
    }

    std::vector<uint8_t> bytes;
    OwnedDestination decoded;
    if (!ReadFile(goldenPath, bytes) || !DecodePNGImage(bytes.data(), bytes.size(), decoded))
        return testing::AssertionFailure()
               << "golden " << goldenPath << " is missing or not a PNG; actual picture written to "
               << Write(actual, folder, name + ".actual.png")
               << " (tools/update-goldens.sh makes goldens on purpose; none is written automatically)";
    const Image golden = ToRGBA(decoded.image);
    if (golden.GetWidth() != actual.GetWidth() || golden.GetHeight() != actual.GetHeight())
        return testing::AssertionFailure()
               << "golden " << goldenPath << " is " << golden.GetWidth() << " x " << golden.GetHeight()
               << ", the actual picture " << actual.GetWidth() << " x " << actual.GetHeight()
               << "; actual picture written to " << Write(actual, folder, name + ".actual.png");

    const int width = actual.GetWidth();
    const int height = actual.GetHeight();
    Image difference(width, height, kTexFormatRGBA32);
    int differing = 0;
    int largest = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* a = actual.GetRowPtr(y);
        const uint8_t* g = golden.GetRowPtr(y);
        uint8_t* d = difference.GetRowPtr(y);
        for (int x = 0; x < width; ++x, a += 4, g += 4, d += 4)
        {
            int pixelLargest = 0;
            for (int channel = 0; channel < 4; ++channel)
                pixelLargest = std::max(pixelLargest, std::abs(int(a[channel]) - int(g[channel])));
            if (pixelLargest == 0)
            {
                d[0] = uint8_t(a[0] / 4);
                d[1] = uint8_t(a[1] / 4);
                d[2] = uint8_t(a[2] / 4);
                d[3] = 255;
                continue;
            }
            if (differing++ == 0)
            {
                firstX = x;
                firstY = height - 1 - y;
            }
            largest = std::max(largest, pixelLargest);
            d[0] = 255;
            d[1] = 0;
            d[2] = 255;
            d[3] = 255;
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "golden " << goldenPath << ": " << differing << " of " << width * height
                                       << " pixels differ (largest channel difference " << largest << ", first at x "
                                       << firstX << ", y " << firstY << " from the top); actual picture written to "
                                       << Write(actual, folder, name + ".actual.png") << ", difference to "
                                       << Write(difference, folder, name + ".diff.png");
}

testing::AssertionResult MatchesGolden(const std::string& area, const std::string& name, int width, int height,
                                       const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        return testing::AssertionFailure() << "golden " << name << ": " << rgba.size()
                                           << " bytes are not an RGBA picture of " << width << " x " << height;
    const ImageReference view(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba.data()));
    return MatchesGolden(area, name, view);
}
} // namespace GoldenImage
