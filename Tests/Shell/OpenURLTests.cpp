/*
 * Checks which URLs are let through to be opened and how they reach an external opener program.
 * Accepted URLs are recorded in a global list, which the tests read instead of watching a browser.
 * The opener settings are global too, so the fixture saves and restores them, first waiting for
 * programs still running.
 */
#include "Classes/OpenURL.h"

#include "PlatformDependent/iPhonePlayer/UrlOpener.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
class OpenURLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearOpenedUrls();
        m_Saved = GetUrlOpenerSettings();
    }
    void TearDown() override
    {
        WaitForOpenerPrograms();
        GetUrlOpenerSettings() = m_Saved;
        ClearOpenedUrls();
    }
    UrlOpenerSettings m_Saved;
};

TEST_F(OpenURLTest, OpensOnlyWellFormedWebAndMailURLs)
{
    // The scheme may be in capitals, but a web URL needs a host, a mail URL an address, and each
    // percent sign two hex digits. Spaces, line breaks and other schemes are refused.
    const struct
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c%20d#e", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:x", false},
        {"http://example.org/a b", false},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"mailto:", false},
        {"http://example.org/%zz", false},
        {"http://example.org/\n", false},
        {"-oProxyCommand=x", false},
    };
    for (const auto& entry : cases)
    {
        ClearOpenedUrls();
        OpenURL(entry.url);
        EXPECT_EQ(GetOpenedUrls().size(), entry.opens ? 1U : 0U) << entry.url;
        // The size check above is not fatal, so the list may still be empty here.
        if (entry.opens && !GetOpenedUrls().empty())
        {
            EXPECT_EQ(GetOpenedUrls()[0], entry.url);
        }
    }
}

// With a window the URL goes to the opener program as exactly one argument,
// never through a shell: the shell's metacharacters arrive as they stand.
TEST_F(OpenURLTest, WindowedRunHandsTheURLToTheOpenerAsOneArgument)
{
    const std::string folder = MakeTemporaryFolder("url-opener");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/opened.txt";
    // Tells the opener program where to write. It must be set before OpenURL, since the program
    // receives the environment at its launch.
    setenv("ORVEX_URL_OPENER_OUTPUT", path.c_str(), 1);
    GetUrlOpenerSettings().program = TestsBuildFolder() + "/Shell/orvex-test-url-opener";
    GetUrlOpenerSettings().launchProgram = true;

    const std::string url = "http://example.org/?a=1&b=$(touch%20x);c='d'";
    OpenURL(url);
    // The opener is a separate process; reading the file before it ends could find it missing or
    // half written.
    WaitForOpenerPrograms();

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The program writes its argument count and then the argument, so a URL split at & or ; would
    // change the first line.
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
    ASSERT_EQ(GetOpenedUrls().size(), 1U);
    unsetenv("ORVEX_URL_OPENER_OUTPUT");
}

TEST_F(OpenURLTest, MissingOpenerProgramStillRecordsAndReturns)
{
    GetUrlOpenerSettings().program = "/nonexistent/orvex-opener";
    GetUrlOpenerSettings().launchProgram = true;
    OpenURL("https://example.org/");
    // The record does not depend on the launch succeeding.
    EXPECT_EQ(GetOpenedUrls().size(), 1U);
}
} // namespace
