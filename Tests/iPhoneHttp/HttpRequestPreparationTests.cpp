#include "PlatformDependent/iPhonePlayer/HttpRequestPreparation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char kBody[] = "body";

TEST(HttpRequestPreparationTest, UserInfoIsTakenOutOfTheUrlOnlyFromTheAuthority)
{
    struct Case
    {
        const char* url;
        const char* expectedUrl;
        const char* user;
        const char* password;
        bool hasCredentials;
    };
    const Case cases[] = {
        {"http://u:p@127.0.0.1:8080/a?b=c", "http://127.0.0.1:8080/a?b=c", "u", "p", true},
        {"https://us%40er:p%3Ass@127.0.0.1/", "https://127.0.0.1/", "us@er", "p:ss", true},
        {"http://onlyuser@127.0.0.1/", "http://127.0.0.1/", "onlyuser", "", true},
        // An '@' in the path or query stays where it is; the host is kept.
        {"http://127.0.0.1/mail?to=a@b.example", "http://127.0.0.1/mail?to=a@b.example", "", "", false},
        {"http://127.0.0.1/p@th/x", "http://127.0.0.1/p@th/x", "", "", false},
        // The scheme in any case is the one scheme (the transport's redirect
        // rule follows it).
        {"HTTPS://127.0.0.1/x", "https://127.0.0.1/x", "", "", false},
    };
    for (const Case& test : cases)
    {
        const PreparedHttpRequest request = PrepareHttpRequest(test.url, nullptr, 0, {});
        EXPECT_TRUE(request.error.empty()) << test.url << ": " << request.error;
        EXPECT_EQ(request.url, test.expectedUrl);
        EXPECT_EQ(request.user, test.user);
        EXPECT_EQ(request.password, test.password);
        EXPECT_EQ(request.hasCredentials, test.hasCredentials);
        EXPECT_EQ(request.isHttps, std::string(test.expectedUrl).starts_with("https:")) << test.url;
        EXPECT_FALSE(request.isPost);
    }
}

TEST(HttpRequestPreparationTest, LongCredentialsAreCutTo255Bytes)
{
    const std::string user(300, 'u');
    const std::string url = "http://" + user + ":" + std::string(256, 'p') + "@127.0.0.1/";
    const PreparedHttpRequest request = PrepareHttpRequest(url.c_str(), nullptr, 0, {});
    EXPECT_EQ(request.user, std::string(255, 'u'));
    EXPECT_EQ(request.password, std::string(255, 'p'));
    EXPECT_EQ(request.url, "http://127.0.0.1/");
}

TEST(HttpRequestPreparationTest, UrlsThatDoNotParseOrAreNotHttpAreRefused)
{
    const char* const urls[] = {"",
                                "not a url",
                                "http://",
                                "ftp://127.0.0.1/file",
                                "file:///etc/passwd",
                                "gopher://127.0.0.1/",
                                "http://127.0.0.1:99999/"};
    for (const char* url : urls)
        EXPECT_FALSE(PrepareHttpRequest(url, nullptr, 0, {}).error.empty()) << url;
    EXPECT_FALSE(PrepareHttpRequest(nullptr, nullptr, 0, {}).error.empty());
}

TEST(HttpRequestPreparationTest, APostSendsItsLengthFirstThenTheHeadersByNameWithoutFramingHeaders)
{
    const std::map<std::string, std::string> headers = {
        {"X-B", "2"}, {"Content-Length", "999"}, {"A-First", "1"}, {"transfer-encoding", "chunked"}, {"Empty", ""}};
    const PreparedHttpRequest request = PrepareHttpRequest("http://127.0.0.1/", kBody, 4, headers);
    ASSERT_TRUE(request.error.empty());
    EXPECT_TRUE(request.isPost);
    EXPECT_EQ(request.headerLines, (std::vector<std::string>{"Content-Length: 4", "A-First: 1", "Empty: ", "X-B: 2"}));
}

TEST(HttpRequestPreparationTest, WithoutABodyTheRequestIsAGetAndTheHeadersAreNotUsed)
{
    const std::map<std::string, std::string> headers = {{"X-A", "1"}, {"Bad\nName", "v"}};
    for (const long long length : {0LL, -1LL})
    {
        const PreparedHttpRequest request = PrepareHttpRequest("http://127.0.0.1/", kBody, length, headers);
        EXPECT_TRUE(request.error.empty());
        EXPECT_FALSE(request.isPost);
        EXPECT_TRUE(request.headerLines.empty());
    }
    EXPECT_FALSE(PrepareHttpRequest("http://127.0.0.1/", nullptr, 4, headers).isPost);
}

TEST(HttpRequestPreparationTest, UnsafeHeadersRefuseTheRequestWithoutQuotingThem)
{
    const std::pair<std::string, std::string> refused[] = {
        {"", "v"},
        {"Bad Name", "v"},
        {"Bad:Name", "v"},
        {"X-Secret\r\nInjected", "v"},
        {"X-A", "value\r\nInjected: yes"},
        {"X-A", "line\nfeed"},
        {"X-A", "carriage\rreturn"},
        {"X-A", std::string("nul\0byte", 8)},
        {"N\xC3\xA4me", "v"},
    };
    for (const auto& [name, value] : refused)
    {
        const PreparedHttpRequest request =
            PrepareHttpRequest("http://127.0.0.1/", kBody, 4, {{name, value}, {"X-Ok", "1"}});
        EXPECT_FALSE(request.error.empty()) << name;
        EXPECT_EQ(request.error.find("Injected"), std::string::npos);
        EXPECT_EQ(request.error.find("Secret"), std::string::npos);
        EXPECT_TRUE(request.headerLines.empty());
    }
}
// Lines as the transport sees them: a status line gives its code, anything
// else (a header line, a cut or malformed status line) gives 0 and is never
// read past its length.
TEST(HttpRequestPreparationTest, AStatusLineGivesItsCodeAndNoOtherLineDoes)
{
    const std::pair<std::string, int> lines[] = {
        {"HTTP/1.1 302 Found\r\n", 302},
        {"HTTP/2 307\r\n", 307},
        {"HTTP/1.0 200", 200},
        {"Location: HTTP/1.1 302\r\n", 0},
        {"http/1.1 302 Found\r\n", 0},
        {"HTTP/1.1 30", 0},
        {"HTTP/1.1 3x2 Found", 0},
        {"HTTP/1.1\r\n", 0},
        {"HTTP/", 0},
        {"", 0},
    };
    for (const auto& [line, status] : lines)
    {
        // A copy of exactly the line's bytes, so that a read past them shows
        // under the address sanitizer.
        const std::vector<char> bytes(line.begin(), line.end());
        EXPECT_EQ(HttpStatusOfLine(bytes.data(), bytes.size()), status) << line;
    }
}
} // namespace
