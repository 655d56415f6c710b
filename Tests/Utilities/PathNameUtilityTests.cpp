/*
 * Checks the path helpers as plain string functions, mostly through tables of inputs and expected
 * results; no file or folder is touched. The rows concentrate on where a component begins and
 * ends, on empty strings and on doubled separators. The last test covers the checked join, which
 * reports refusal through its return value and must then leave the output string alone.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct UnaryCase
{
    const char* input;
    const char* expected;
};

struct JoinCase
{
    const char* a;
    const char* b;
    const char* expected;
};

// The dot in "dir.old/file" belongs to a folder and cuts nothing. A leading dot counts as the
// start of an extension, so "dir/.hidden" loses its whole file name.
TEST(PathNameUtility, PathWithoutExtensionCutsOnlyInTheLastComponent)
{
    const UnaryCase cases[] = {
        {"dir/file.tar.gz", "dir/file.tar"},
        {"dir.old/file", "dir.old/file"},
        {"file.txt", "file"},
        {"file", "file"},
        {"dir/.hidden", "dir/"},
        {"", ""},
    };
    for (const UnaryCase& c : cases)
        EXPECT_EQ(PathWithoutExtension(c.input), c.expected) << c.input;
}

// The slash at the split belongs to neither half. The parent of "/abs" is therefore empty, the
// same as for a bare file name, and "dir/" has an empty file name.
TEST(PathNameUtility, FileNameAndParentSplitAtTheLastSlash)
{
    const struct
    {
        const char* path;
        const char* fileName;
        const char* parent;
    } cases[] = {
        {"a/b/c.txt", "c.txt", "a/b"}, {"c.txt", "c.txt", ""}, {"/abs", "abs", ""}, {"dir/", "", "dir"}, {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PathFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(PathParentDirectory(c.path), c.parent) << c.path;
    }
}

// Each backslash is replaced one for one, so a doubled one becomes a doubled slash. The platform
// form leaves both kinds as they are.
TEST(PathNameUtility, ForwardSlashesAndPlatformPath)
{
    EXPECT_EQ(PathToForwardSlashes("a\\b\\\\c/d"), "a/b//c/d");
    EXPECT_EQ(ToPlatformPath("a\\b/c"), "a\\b/c");
}

// After the prefix the path must end or continue with a slash: "AssetsX" fails for "Assets" though
// its characters match. An empty prefix matches every path in the table, the empty one included.
TEST(PathNameUtility, StartsWithCaseInsensitiveNeedsAWholeComponent)
{
    const struct
    {
        const char* path;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"Assets/X", "assets", true},
        {"AssetsX", "Assets", false},
        {"ASSETS", "assets", true},
        {"Assets/Sub/File", "assets/sub", true},
        {"Asset", "Assets", false},
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathStartsWithCaseInsensitive(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;
}

// At most one slash is merged at the seam: "a/" and "/b" share one, while "a//" and "b" keep both.
// An empty side adds no separator, so joining "" and "b" does not turn a relative path into an
// absolute one.
TEST(PathNameUtility, JoinPutsExactlyOneSeparatorBetween)
{
    const JoinCase cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},   {"", "b", "b"},
        {"a", "", "a"},      {"", "", ""},      {"/", "/x", "/x"},  {"a//", "b", "a//b"}, {"a", "//b", "a//b"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(PathJoin(c.a, c.b), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(PathJoinWithSeparator("a\\", "\\b", '\\'), "a\\b");
    // Just the given separator is recognised at the seam, so the slash stays and a backslash is
    // added after it.
    EXPECT_EQ(PathJoinWithSeparator("a/", "b", '\\'), "a/\\b");
}

TEST(PathNameUtility, AddExtension)
{
    EXPECT_EQ(PathAddExtension("dir/file", "txt"), "dir/file.txt");
    EXPECT_EQ(PathAddExtension("dir/file", ""), "dir/file");
    EXPECT_EQ(PathAddExtension("", "txt"), ".txt");
}

// The text is passed with its length, so a piece may be cut short: the first 4 characters of
// "ab/cd/ef" are "ab/c", giving "ab" and "c".
TEST(PathNameUtility, SplitStringKeepsOnlyNonEmptyPieces)
{
    const struct
    {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a/b/c", {"a", "b", "c"}}, {"//a//b/", {"a", "b"}}, {"", {}}, {"///", {}}, {"single", {"single"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitString(c.text, strlen(c.text), '/'), c.expected) << c.text;

    // Only the given length is looked at.
    EXPECT_EQ(SplitString("ab/cd/ef", 4, '/'), (std::vector<std::string>{"ab", "c"}));
}

// A component that is exactly ".." is refused even where the path would stay inside, as in
// "a/../b", while "..file" and "..." pass. Backslashes, control bytes and 0x7F are refused
// anywhere in the name, but UTF-8 bytes above 0x7F are accepted.
TEST(PathNameUtility, CheckedJoinRefusesNamesThatCouldLeaveTheFolder)
{
    const struct
    {
        // A std::string rather than a pointer, because one name contains a zero byte that would
        // end a C string early.
        std::string name;
        const char* expected; // null: refused
    } cases[] = {
        {"file.dat", "/cache/file.dat"},
        {"sub/dir/file", "/cache/sub/dir/file"},
        {"..file", "/cache/..file"},
        {"file..", "/cache/file.."},
        {"a/...", "/cache/a/..."},
        {"./file", "/cache/./file"},
        {"dir/", "/cache/dir/"},
        {"caf\xC3\xA9.txt", "/cache/caf\xC3\xA9.txt"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"..", nullptr},
        {"../x", nullptr},
        {"a/../../x", nullptr},
        {"a/..", nullptr},
        {"a/../b", nullptr},
        {"a\\..\\b", nullptr},
        {"file\\name", nullptr},
        {"line\nbreak", nullptr},
        {"tab\tname", nullptr},
        {std::string("nul\0byte", 8), nullptr},
        {"del\x7F", nullptr},
        {"\x1F", nullptr},
    };
    for (const auto& c : cases)
    {
        // The marker shows that a refused name leaves the caller's string unchanged, neither
        // cleared nor partly written.
        std::string result = "untouched";
        const bool accepted = PathJoinChecked("/cache", c.name, result);
        EXPECT_EQ(accepted, c.expected != nullptr) << c.name;
        EXPECT_EQ(result, c.expected != nullptr ? c.expected : "untouched") << c.name;
    }

    // The folder is trusted and joined as PathJoin joins it.
    std::string result;
    ASSERT_TRUE(PathJoinChecked("cache/", "x", result));
    EXPECT_EQ(result, "cache/x");
    ASSERT_TRUE(PathJoinChecked("", "x", result));
    EXPECT_EQ(result, "x");
}
} // namespace
