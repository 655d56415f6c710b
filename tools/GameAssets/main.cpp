// orvex-game-assets: writes the data description of the game's generated
// art ("gameart.assets": textures, the pixel font, the shape sets).
//
//   orvex-game-assets --out FILE.json
//   orvex-game-assets --help
//
// The same program always writes the same bytes. Exit code 0 on success, 1
// when the file cannot be written, 2 on a bad command line.

#include "tools/GameAssets/GameArt.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace
{
const char kUsage[] = "usage: orvex-game-assets --out FILE.json\n";

// Writes beside the target and renames, so a reader never sees half a file.
bool WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".partial";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(text.data(), std::streamsize(text.size()));
        if (!stream.flush())
            return false;
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string out;
    for (int index = 1; index < argc; ++index)
    {
        const std::string argument = argv[index];
        if (argument == "--help")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--out" && index + 1 < argc && out.empty())
        {
            out = argv[++index];
            continue;
        }
        std::fprintf(stderr, "orvex-game-assets: unexpected argument '%s'\n%s", argument.c_str(), kUsage);
        return 2;
    }
    if (out.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string text;
    try
    {
        text = GameArt::DescriptionText();
    }
    catch (const std::exception& fault)
    {
        std::fprintf(stderr, "orvex-game-assets: the art is malformed: %s\n", fault.what());
        return 1;
    }
    if (!WriteWhole(out, text))
    {
        std::fprintf(stderr, "orvex-game-assets: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
