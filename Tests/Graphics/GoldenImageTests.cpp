// The golden-image comparison of the rendering tests: what passes, what
// fails, which files a failure leaves, and that goldens are written only on
// request, and then only for a test that passes.

#include "Runtime/Graphics/ImageDecodeDestination.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/GoldenFiles.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

class GoldenImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("golden");
        ASSERT_FALSE(m_Folder.empty());
        fs::create_directories(m_Folder / "golden");
        unsetenv("ORVEX_UPDATE_GOLDENS");
    }
    void TearDown() override
    {
        unsetenv("ORVEX_UPDATE_GOLDENS");
        fs::remove_all(m_Folder);
    }

    // A 4 x 3 RGBA picture whose pixels all differ.
    static std::vector<uint8_t> Picture()
    {
        std::vector<uint8_t> rgba(4 * 3 * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t(i % 4 == 3 ? 255 : i * 5);
        return rgba;
    }
    static ImageReference View(std::vector<uint8_t>& rgba, int width = 4, int height = 3)
    {
        return ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data());
    }
    std::string GoldenFile() const { return (m_Folder / "golden" / "scene.png").string(); }
    std::string Output() const { return (m_Folder / "out").string(); }
    testing::AssertionResult Compare(std::vector<uint8_t>& rgba, int width = 4, int height = 3)
    {
        return GoldenImage::MatchesGoldenFile(GoldenFile(), Output(), "scene", View(rgba, width, height));
    }
    void WriteGolden(std::vector<uint8_t> rgba) { ASSERT_TRUE(ConvertImageToPNGFile(View(rgba), GoldenFile())); }

    // The RGBA bytes of a PNG file, bottom row first.
    static std::vector<uint8_t> ReadPNG(const std::string& path)
    {
        struct Destination : ImageDecodeDestination
        {
            bool PrepareLevel(int width, int height, TextureFormat format, ImageReference& level) override
            {
                image = Image(width, height, format);
                level = image;
                return true;
            }
            Image image;
        } destination;
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(DecodePNGImage(bytes.data(), bytes.size(), destination)) << path;
        Image rgba(destination.image.GetWidth(), destination.image.GetHeight(), kTexFormatRGBA32);
        rgba.BlitImage(destination.image);
        return std::vector<uint8_t>(rgba.GetImageData(),
                                    rgba.GetImageData() + size_t(rgba.GetWidth()) * rgba.GetHeight() * 4);
    }

    fs::path m_Folder;
};

TEST_F(GoldenImageTest, AnEqualPictureMatchesAndLeavesNoFiles)
{
    WriteGolden(Picture());
    std::vector<uint8_t> same = Picture();
    EXPECT_TRUE(Compare(same));
    EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(GoldenImageTest, OneDifferentChannelFailsAndWritesTheActualAndTheDifferencePictures)
{
    WriteGolden(Picture());
    std::vector<uint8_t> actual = Picture();
    // Pixel (2, 1) of the bottom-first rows: row 1 from the top of three.
    actual[(1 * 4 + 2) * 4 + 1] ^= 1;
    const testing::AssertionResult result = Compare(actual);
    ASSERT_FALSE(result);
    const std::string actualFile = Output() + "/scene.actual.png";
    const std::string differenceFile = Output() + "/scene.diff.png";
    EXPECT_NE(std::string(result.message()).find(actualFile), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message()).find(differenceFile), std::string::npos) << result.message();
    EXPECT_NE(std::string(result.message())
                  .find("1 of 12 pixels differ (largest channel difference 1, first at x 2, "
                        "y 1 from the top)"),
              std::string::npos)
        << result.message();
    EXPECT_EQ(ReadPNG(actualFile), actual);
    const std::vector<uint8_t> difference = ReadPNG(differenceFile);
    for (int pixel = 0; pixel < 12; ++pixel)
    {
        const uint8_t* d = &difference[size_t(pixel) * 4];
        const uint8_t* a = &actual[size_t(pixel) * 4];
        if (pixel == 1 * 4 + 2)
            EXPECT_EQ(std::vector<uint8_t>(d, d + 4), (std::vector<uint8_t>{255, 0, 255, 255}));
        else
            EXPECT_EQ(std::vector<uint8_t>(d, d + 4),
                      (std::vector<uint8_t>{uint8_t(a[0] / 4), uint8_t(a[1] / 4), uint8_t(a[2] / 4), 255}))
                << pixel;
    }
    // The golden itself is never touched by a failure.
    EXPECT_EQ(ReadPNG(GoldenFile()), Picture());
}

TEST_F(GoldenImageTest, AMissingGoldenFailsAndIsNotWritten)
{
    std::vector<uint8_t> actual = Picture();
    const testing::AssertionResult result = Compare(actual);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("missing"), std::string::npos) << result.message();
    EXPECT_FALSE(fs::exists(GoldenFile()));
    EXPECT_EQ(ReadPNG(Output() + "/scene.actual.png"), actual);
}

TEST_F(GoldenImageTest, BadGoldensAndBadPicturesFail)
{
    // Another size.
    WriteGolden(Picture());
    std::vector<uint8_t> wide(6 * 2 * 4, 255);
    EXPECT_FALSE(Compare(wide, 6, 2));
    // Not a PNG.
    std::ofstream(GoldenFile(), std::ios::binary | std::ios::trunc) << "not a png";
    std::vector<uint8_t> actual = Picture();
    EXPECT_FALSE(Compare(actual));
    // A byte count that is no RGBA picture of the size.
    EXPECT_FALSE(GoldenImage::MatchesGolden("Graphics", "unused", 4, 4, Picture()));
}

TEST_F(GoldenImageTest, AnRGBPictureMatchesAnOpaqueGolden)
{
    WriteGolden(Picture());
    std::vector<uint8_t> rgba = Picture();
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(rgba[i]);
    EXPECT_TRUE(GoldenImage::MatchesGoldenFile(GoldenFile(), Output(), "scene",
                                               ImageReference(4, 3, 12, kTexFormatRGB24, rgb.data())));
}

// How a golden is stored when an image tool saves it again: another colour
// type or depth, and colour chunks the tool adds.
struct StoredForm
{
    const char* name;
    int colourType;
    int bitDepth;
    // The file gamma of a gAMA chunk (0: none).
    double gamma;
    bool sRGB;
};

constexpr int kStoredWidth = 4;
constexpr int kStoredHeight = 3;

// libpng's part of WriteStored, which owns no object with a destructor:
// libpng's errors jump back to its setjmp.
bool WritePNGRows(FILE* file, const StoredForm& form, png_bytep* rows, const png_color* palette, int paletteSize)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kStoredWidth, kStoredHeight, form.bitDepth, form.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (paletteSize > 0)
        png_set_PLTE(png, info, palette, paletteSize);
    if (form.gamma > 0)
        png_set_gAMA(png, info, form.gamma);
    if (form.sRGB)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the 4 x 3 RGBA picture (bottom row first) in form with libpng, so
// that the file stores exactly the picture's values.
void WriteStored(const std::string& path, const std::vector<uint8_t>& rgba, const StoredForm& form)
{
    std::vector<png_color> palette;
    std::vector<std::vector<uint8_t>> rows(kStoredHeight);
    std::vector<png_bytep> rowPointers;
    for (int row = 0; row < kStoredHeight; ++row)
    {
        std::vector<uint8_t>& out = rows[size_t(row)];
        const uint8_t* pixel = &rgba[size_t(kStoredHeight - 1 - row) * kStoredWidth * 4];
        for (int x = 0; x < kStoredWidth; ++x, pixel += 4)
        {
            switch (form.colourType)
            {
            case PNG_COLOR_TYPE_PALETTE:
            {
                const auto found =
                    std::find_if(palette.begin(), palette.end(),
                                 [&](const png_color& entry) {
                                     return entry.red == pixel[0] && entry.green == pixel[1] && entry.blue == pixel[2];
                                 });
                out.push_back(uint8_t(found - palette.begin()));
                if (found == palette.end())
                    palette.push_back(png_color{pixel[0], pixel[1], pixel[2]});
                break;
            }
            case PNG_COLOR_TYPE_GRAY:
                out.push_back(pixel[0]);
                break;
            case PNG_COLOR_TYPE_RGB:
                out.insert(out.end(), pixel, pixel + 3);
                break;
            default:
                for (int channel = 0; channel < 4; ++channel)
                {
                    out.push_back(pixel[channel]);
                    // A 16-bit channel stores the byte twice (v * 257).
                    if (form.bitDepth == 16)
                        out.push_back(pixel[channel]);
                }
            }
        }
        rowPointers.push_back(out.data());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    const bool written = WritePNGRows(file, form, rowPointers.data(), palette.data(), int(palette.size()));
    std::fclose(file);
    ASSERT_TRUE(written) << form.name;
}

// A golden is compared with the values its file stores, in whatever form an
// image tool saved it, with its gamma and sRGB chunks not applied: the same
// picture matches, a one-pixel edit is one differing pixel.
TEST_F(GoldenImageTest, AGoldenIsComparedAsStoredWhateverColourChunksItCarries)
{
    // Greys, so that the grey file stores the same picture.
    std::vector<uint8_t> grey = Picture();
    for (size_t i = 0; i < grey.size(); i += 4)
        grey[i + 1] = grey[i + 2] = grey[i];
    const StoredForm forms[] = {
        {"RGBA with a gamma chunk", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1 / 2.2, false},
        {"RGB with gamma and sRGB chunks", PNG_COLOR_TYPE_RGB, 8, 0.45455, true},
        {"palette with a gamma chunk", PNG_COLOR_TYPE_PALETTE, 8, 0.45455, false},
        {"grey with a gamma chunk", PNG_COLOR_TYPE_GRAY, 8, 0.45455, false},
        {"16-bit RGBA with a gamma chunk", PNG_COLOR_TYPE_RGB_ALPHA, 16, 0.45455, false},
        {"RGBA with an sRGB chunk", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, true},
    };
    for (const StoredForm& form : forms)
    {
        SCOPED_TRACE(form.name);
        const std::vector<uint8_t> picture = form.colourType == PNG_COLOR_TYPE_GRAY ? grey : Picture();
        WriteStored(GoldenFile(), picture, form);
        std::vector<uint8_t> same = picture;
        EXPECT_TRUE(Compare(same));
        std::vector<uint8_t> edited = picture;
        // Pixel (1, 0) of the bottom-first rows: x 1 of the bottom row.
        edited[1 * 4 + 1] ^= 1;
        const testing::AssertionResult result = Compare(edited);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message())
                      .find("1 of 12 pixels differ (largest channel difference 1, first at "
                            "x 1, y 2 from the top)"),
                  std::string::npos)
            << result.message();
        fs::remove_all(Output());
    }
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// In update mode every comparison passes. A golden that matches keeps its
// bytes (here a form the engine's encoder does not write); one that differs
// or is missing is replaced by the actual picture when its test ends
// passed, and kept when it ends failed.
TEST_F(GoldenImageTest, UpdateModeReplacesOnlyAGoldenThatDiffersAndOnlyWhenTheTestPasses)
{
    const StoredForm toolForm = {"RGBA with a gamma chunk", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1 / 2.2, false};
    enum class Golden
    {
        kMatches,
        kDiffers,
        kMissing
    };
    const struct
    {
        const char* name;
        Golden golden;
        bool testPasses;
        bool replaced;
    } cases[] = {
        {"a golden that matches, in a test that passes", Golden::kMatches, true, false},
        {"a golden that differs, in a test that passes", Golden::kDiffers, true, true},
        {"a golden that differs, in a test that fails", Golden::kDiffers, false, false},
        {"a missing golden, in a test that passes", Golden::kMissing, true, true},
        {"a missing golden, in a test that fails", Golden::kMissing, false, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        fs::remove(GoldenFile());
        std::vector<uint8_t> golden = Picture();
        golden[1 * 4 + 1] ^= row.golden == Golden::kDiffers ? 1 : 0;
        if (row.golden != Golden::kMissing)
            WriteStored(GoldenFile(), golden, toolForm);
        const std::string before = FileBytes(GoldenFile());

        setenv("ORVEX_UPDATE_GOLDENS", "1", 1);
        std::vector<uint8_t> actual = Picture();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Compare(actual));
        EXPECT_EQ(FileBytes(GoldenFile()), before) << "written before the test ended";
        GoldenFiles::FinishTestUpdates(row.testPasses);
        testing::internal::GetCapturedStdout();
        unsetenv("ORVEX_UPDATE_GOLDENS");

        if (row.replaced)
            EXPECT_EQ(ReadPNG(GoldenFile()), actual);
        else if (row.golden == Golden::kMissing)
            EXPECT_FALSE(fs::exists(GoldenFile()));
        else
            EXPECT_EQ(FileBytes(GoldenFile()), before);
        fs::remove_all(Output());
    }
}

// The test program replaces a golden that a test's fresh process staged only
// when the whole test passed. The test runs itself anew in a test program of
// its own, as ctest runs a golden test: there, with ORVEX_GOLDEN_UNDER_TEST
// naming the golden, it compares in update mode in a fresh process, as the
// player's golden tests do, then makes a check of its own that fails when
// ORVEX_GOLDEN_TEST_FAILS is set.
TEST_F(GoldenImageTest, AGoldenStagedInAFreshProcessIsReplacedOnlyWhenItsTestPasses)
{
    const std::vector<uint8_t> changed(4 * 3 * 4, 200);
    if (const char* golden = std::getenv("ORVEX_GOLDEN_UNDER_TEST"))
    {
        setenv("ORVEX_UPDATE_GOLDENS", "1", 1);
        const std::string goldenPath = golden;
        RunInFreshProcess(
            [&]
            {
                std::vector<uint8_t> actual = changed;
                EXPECT_TRUE(GoldenImage::MatchesGoldenFile(goldenPath, Output(), "scene", View(actual)));
            });
        if (std::getenv("ORVEX_GOLDEN_TEST_FAILS") != nullptr)
            ADD_FAILURE() << "the test's own check fails";
        return;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    for (const bool testFails : {false, true})
    {
        SCOPED_TRACE(testFails ? "the test fails" : "the test passes");
        WriteGolden(Picture());
        const std::string before = FileBytes(GoldenFile());
        std::vector<std::string> environment = {"ORVEX_GOLDEN_UNDER_TEST=" + GoldenFile()};
        if (testFails)
            environment.push_back("ORVEX_GOLDEN_TEST_FAILS=1");
        // The program's temporary root is its own, as under ctest.
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "ORVEX_TEST_TEMPORARY_ROOT=", 26) != 0)
                environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string output = (m_Folder / "program.log").string();
        std::string program = "/proc/self/exe";
        std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        char* argv[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = -1;
        ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << FileBytes(output);
        EXPECT_EQ(WEXITSTATUS(status), testFails ? 1 : 0) << FileBytes(output);
        if (testFails)
            EXPECT_EQ(FileBytes(GoldenFile()), before) << FileBytes(output);
        else
            EXPECT_EQ(ReadPNG(GoldenFile()), changed) << FileBytes(output);
    }
}

TEST_F(GoldenImageTest, GoldensLiveUnderTheirAreaAndFailuresBesideTheExecutable)
{
    EXPECT_EQ(fs::path(GoldenImage::GoldenPath("Camera", "LitScene")),
              fs::path(TestsSourceFolder()) / "Camera" / "Golden" / "LitScene.png");
    unsetenv("ORVEX_GOLDEN_OUTPUT_DIR");
    EXPECT_EQ(fs::path(GoldenImage::OutputFolder("Camera")),
              fs::read_symlink("/proc/self/exe").parent_path() / "GoldenOutput" / "Camera");
    setenv("ORVEX_GOLDEN_OUTPUT_DIR", Output().c_str(), 1);
    EXPECT_EQ(fs::path(GoldenImage::OutputFolder("Camera")), fs::path(Output()) / "Camera");
    unsetenv("ORVEX_GOLDEN_OUTPUT_DIR");
}
} // namespace
