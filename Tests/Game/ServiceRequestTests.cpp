// The game-services client's wire protocol in the bench: the escape, signed
// requests with the clock and random seams fixed (worked out by hand with
// md5sum and base64), a POST byte for byte as the mock service receives it,
// replies of every shape through the mock over HTTP and HTTPS, failing and
// hostile servers, and the error texts. The culture is the invariant one
// unless a case says otherwise.
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Mono/Web/ScriptedRequest.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MockGameService.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// StartClient hands this key to the client and ExpectNoSecretInLog searches the log lines for it,
// so it must stay a text that no ordinary log line would hold.
const char kApiKey[] = "bench-api-key-7f3c9e1d";
// The code shows up in three places: in the host or path of the address, at the end of the text
// the nonce digests, and at the end of the signed text. Changing it invalidates the worked digests
// below.
const char kGameCode[] = "demo";
const int64_t kGameId = 42;
// Comes out as nocache=1234567 in the address. The address is part of the signed text, so another
// number changes the final signatures too.
const int kRandom = 1234567;

// The hand-worked request of the first case: clock 2026-12-16 17:30:00.25,
// default settings, game 42 "demo", page "http://orvex.example/game".
const char kTimestamp[] = "1797442200.25";
const char kNonce[] = "151c6307a1087cae0f438a06c7dd4e0b";
// What the client builds when StartClient passes three empty settings. The closing "&" belongs to
// the address and is signed with it.
const char kDefaultAddress[] = "http://demo.api.orvex.example/request?gameid=42&nocache=1234567&";

// Four characters come out for every three bytes begun, and EVP_EncodeBlock writes a terminating
// NUL after them, hence the extra byte. Five bytes need 4 * 2 + 1 = 9 bytes of room and give 8
// characters.
std::string Base64(const std::string& text)
{
    std::string encoded(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // The returned count leaves out the NUL. Without this cut FormBody would carry the NUL into
    // the expected body.
    encoded.resize(size_t(size));
    return encoded;
}

// The form body of a payload as the client must send it: the escape of the
// Base64 text ("+", "/" and "=" are the only escaped characters Base64
// holds), then the form's URL encoding, which escapes the escapes' "%".
std::string FormBody(const std::string& payload)
{
    // A padding "=" is first escaped to "%3D", and the form encoding then turns that "%" into
    // "%25", which gives "%253D". Letters and digits pass both steps unchanged.
    std::string field;
    for (const char character : Base64(payload))
    {
        if (character == '+')
            field += "%252B";
        else if (character == '/')
            field += "%252F";
        else if (character == '=')
            field += "%253D";
        else
            field += character;
    }
    return "data=" + field;
}

// Empty settings leave the default address in place. Against a mock, the prefix, the game code and
// the suffix "/" join to the mock's prefix plus "demo/", which is why the mocks here are made with
// the path "/demo/".
void StartClient(GameBench& bench, const std::string& plainPrefix, const std::string& securePrefix,
                 const std::string& hostSuffix)
{
    // The client writes its timestamp in the current culture, so the culture is settled before
    // anything is built or signed.
    bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("")});
    bench.Call("ServiceBench", "UseSettings",
               {GameBench::String(plainPrefix), GameBench::String(securePrefix), GameBench::String(hostSuffix)});
    // Number arguments are passed to the managed method by address, and the constant cannot supply
    // a non-const pointer, so a local copy does.
    int64_t gameId = kGameId;
    bench.Call("ServiceBench", "Initialize", {&gameId, GameBench::String(kGameCode), GameBench::String(kApiKey)});
}

// The seconds count from 17:30:00 of the fixed clock: 0.25 gives the timestamp 1797442200.25 and
// 1.75 gives 1797442201.75. The random number stays the same between calls, so only the clock
// tells two built requests apart.
void FixSeams(GameBench& bench, double seconds)
{
    int random = kRandom;
    bench.Call("ServiceBench", "FixSeams", {&seconds, &random});
}

// The built request decoded as the mock decodes a posted one.
ServiceCall Build(GameBench& bench, const char* section, const char* action, const std::string& parameters,
                  std::string* address)
{
    // Nothing is sent here. The managed side returns the address, a line break and the form body
    // as one text, which is taken apart below.
    const std::string built =
        bench.Text("ServiceRequestChecks", "Build",
                   {GameBench::String(section), GameBench::String(action), GameBench::String(parameters)});
    // The first line break is the separator. If there were none, npos + 1 would wrap to 0 and both
    // the address and the body would be the whole text.
    const size_t lineBreak = built.find('\n');
    *address = built.substr(0, lineBreak);
    // The target here is the full address, while a request received over a socket has just the
    // path and query there. Decode gets the same form body in both cases, so the two kinds of test
    // can compare the same ServiceCall fields.
    CapturedRequest request;
    request.target = *address;
    request.body = built.substr(lineBreak + 1);
    return MockGameService::Decode(request);
}

// Posts a request and runs frames until its reply is stored; the reply
// described (ServiceRequestChecks.Describe).
std::string Post(GameBench& bench, const std::string& parameters = "", const std::string& addressOverride = "")
{
    // The section and action are fixed because ExpectNoSecretInLog looks for exactly these two
    // codes. With an empty override the request goes to the client's own address.
    bench.Call("ServiceRequestChecks", "Post",
               {GameBench::String("sec-1"), GameBench::String("act-1"), GameBench::String(parameters),
                GameBench::String(addressOverride)});
    // A fatal assertion cannot be used in a function that returns a value, so a request that does
    // not finish is recorded as a failure and the last response is still read and returned.
    EXPECT_TRUE(bench.RunFramesUntil([&] { return bench.Value<bool>("ServiceRequestChecks", "Done"); }));
    return bench.Text("ServiceRequestChecks", "LastResponse");
}

// Neither the API key nor a code of the tests reaches any log entry.
void ExpectNoSecretInLog(GameBench& bench)
{
    // TakeLines empties the log as it reads, so this covers the lines since the previous TakeLines
    // and leaves none for a later check. Tests call it as their last step.
    for (const std::string& line : bench.Log().TakeLines())
    {
        EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
        EXPECT_EQ(line.find("sec-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("act-1"), std::string::npos) << line;
    }
    EXPECT_EQ(bench.Log().CountFailures(kApiKey), 0);
}

// The smallest reply that counts as a success and carries data: status 1, error code 0 and an
// object. The description below is what it must turn into, so the two change together.
const char kHealthyReply[] = "{\"status\":1,\"errorcode\":0,\"data\":{\"ok\":true}}";
const char kHealthyResponse[] = "success=true code=0 message=null object={\"ok\":true} array=none";
} // namespace

// A row holds the MD5 in hex, a space and the Base64. The empty text has an empty Base64, so its
// row ends in the space. The third row mixes characters of two, three and four UTF-8 bytes: nine
// bytes give twelve Base64 characters. The last two rows bring out "+", "/" and "=". The backslash
// in "?\?>" keeps the compiler from reading a trigraph.
TEST(ServiceRequestTest, HashTextDigestsTheUtf8Bytes)
{
    // md5sum and base64 of the same UTF-8 bytes.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", "d41d8cd98f00b204e9800998ecf8427e "},
        {"abc", "900150983cd24fb0d6963f7d28e17f72 YWJj"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2", "ece5c2d67b26e752d3c48608b8dcc3e7 w6nigqzwn46y"},
        {"?\?>", "8d2912923ef9e7554336e0bf1f7db89d Pz8+"},
        {"ab?~", "501da14d13c24023edccc86243fcb91a YWI/fg=="},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const auto& [text, digests] : rows)
                EXPECT_EQ(bench.Text("ServiceRequestChecks", "Digests", {GameBench::String(text)}), digests) << text;
        });
}

// The order matters because each replacement brings in a "%" of its own. Were the percent sign
// replaced last, "50% off" would end as "50%25%2520off" instead of "50%25%20off".
TEST(ServiceRequestTest, EscapeValueReplacesItsFifteenCharactersPercentSignFirst)
{
    struct Row
    {
        std::string text;
        std::string escaped;
    };
    // One row for each escaped character, then the empty text, repeats and mixtures. "a%20b%3D"
    // shows that text which is already escaped gets escaped again. The last two rows hold what
    // must pass unchanged: other punctuation, non-ASCII characters, tab and line feed.
    const std::vector<Row> rows = {
        {"%", "%25"},
        {";", "%3B"},
        {"?", "%3F"},
        {"/", "%2F"},
        {":", "%3A"},
        {"#", "%23"},
        {"&", "%26"},
        {"=", "%3D"},
        {"+", "%2B"},
        {"$", "%24"},
        {",", "%2C"},
        {" ", "%20"},
        {"<", "%3C"},
        {">", "%3E"},
        {"~", "%7E"},
        {"", ""},
        {"%%  ~~//", "%25%25%20%20%7E%7E%2F%2F"},
        {"50% off", "50%25%20off"},
        {"a%20b%3D", "a%2520b%253D"},
        {"k=v&x=1+2", "k%3Dv%26x%3D1%2B2"},
        {"https://h/p?q=1#f", "https%3A%2F%2Fh%2Fp%3Fq%3D1%23f"},
        {"AZaz09\"'{}[]()!*-_.@\\|^`", "AZaz09\"'{}[]()!*-_.@\\|^`"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2\t\n", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2\t\n"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const Row& row : rows)
                EXPECT_EQ(bench.Text("ServiceRequestChecks", "Escape", {GameBench::String(row.text)}), row.escaped)
                    << row.text;
        });
}

TEST(ServiceRequestTest, BuildRequestSignsItsItemsAsWorkedOutByHand)
{
    // The parameters go in as lines of name=value. The items are the same pairs with their values
    // escaped, in the order given, since the payload keeps that order and only the signed text is
    // sorted.
    struct Row
    {
        const char* section;
        const char* action;
        std::string parameters;
        std::vector<std::string> parameterItems;
        std::string sectionSignature;
        std::string actionSignature;
        std::string signature;
    };
    // The second row's names sort differently by culture ("_c=3 a=1 a-b=1
    // ab=2 B=2") and ordinally ("B=2" first).
    const std::vector<Row> rows = {
        {"sec-1",
         "act-1",
         "name=Ann Lee\nscore=15/20",
         {"name=Ann%20Lee", "score=15%2F20"},
         "a6336fcb5e7b28a1d51e4e8afd88e17f",
         "6d705be9980750de0e393409cb69eab6",
         "b1287c5522e93da783a98534ea2a2a9c"},
        {"sec-2",
         "act-2",
         "_c=3\na=1\na-b=1\nab=2\nB=2",
         {"_c=3", "a=1", "a-b=1", "ab=2", "B=2"},
         "8fe8d191c451c53916854858a9904235",
         "c7fb54b5c8ae4dee27b5a6d49692f214",
         "279894b244fa4cf667e260e1fe564462"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // Three empty settings, so the address is the default one and the signatures can be
            // fixed texts. A mock's port would change the address and with it the signature.
            StartClient(bench, "", "", "");
            FixSeams(bench, 0.25);
            // Checks the sort by itself first, so that a wrong order shows up as readable names
            // and not merely as a signature that differs.
            EXPECT_EQ(bench.Text("ServiceRequestChecks", "SortedAsSigned",
                                 {GameBench::String("B=2\nab=2\na-b=1\n_c=3\na=1")}),
                      "_c=3 a=1 a-b=1 ab=2 B=2");
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.section);
                std::string address;
                const ServiceCall call = Build(bench, row.section, row.action, row.parameters, &address);
                EXPECT_EQ(address, kDefaultAddress);
                // The payload's order is nonce, timestamp, parameters, section, action and
                // signature. The signature covers the same items sorted, so this list must not be
                // taken for the signed text.
                std::vector<std::string> items = {std::string("nonce=") + kNonce,
                                                  std::string("timestamp=") + kTimestamp};
                items.insert(items.end(), row.parameterItems.begin(), row.parameterItems.end());
                items.push_back("section=" + row.sectionSignature);
                items.push_back("action=" + row.actionSignature);
                items.push_back("signature=" + row.signature);
                EXPECT_EQ(call.items, items);
                EXPECT_EQ(call.nonce, kNonce);
                // The items are joined again to compare the body as a whole, which also catches a
                // stray separator or an extra field that the item list alone would not show.
                std::string payload;
                for (const std::string& item : items)
                    payload += (payload.empty() ? "" : "&") + item;
                EXPECT_EQ(call.request.body, FormBody(payload));
            }
            // The body of the first row as base64 gave it.
            std::string address;
            // The same input with the same seams must give the same request again. This comparison
            // uses a literal and not the Base64 helper, so a mistake in the helper cannot hide one
            // in the client. The payload has 215 bytes, 71 groups of three and two left over, so
            // its 288 characters end in one "=", seen here as "%253D".
            const ServiceCall first = Build(bench, "sec-1", "act-1", rows[0].parameters, &address);
            EXPECT_EQ(
                first.field,
                "bm9uY2U9MTUxYzYzMDdhMTA4N2NhZTBmNDM4YTA2YzdkZDRlMGImdGltZXN0YW1wPTE3OTc0NDIyMDAuMjUmbmFtZT1Bbm4lM"
                "jBMZWUmc2NvcmU9MTUlMkYyMCZzZWN0aW9uPWE2MzM2ZmNiNWU3YjI4YTFkNTFlNGU4YWZkODhlMTdmJmFjdGlvbj02ZDcwNW"
                "JlOTk4MDc1MGRlMGUzOTM0MDljYjY5ZWFiNiZzaWduYXR1cmU9YjEyODdjNTUyMmU5M2RhNzgzYTk4NTM0ZWEyYTJhOWM%253D");

            // 1.5 s later: another timestamp, nonce and all three signatures.
            FixSeams(bench, 1.75);
            // The section and action codes are unchanged, so their differing signatures show that
            // these too depend on the moment of the request and cannot be reused for a later one.
            const ServiceCall later = Build(bench, "sec-1", "act-1", rows[0].parameters, &address);
            EXPECT_EQ(later.timestamp, "1797442201.75");
            EXPECT_EQ(later.nonce, "47d12df669d539898aa8d6480fc245af");
            EXPECT_NE(later.sectionSignature, rows[0].sectionSignature);
            EXPECT_NE(later.actionSignature, rows[0].actionSignature);
            EXPECT_NE(later.signature, rows[0].signature);

            // A decimal-comma culture writes the timestamp with its comma.
            bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("comma")});
            // An empty parameter text adds no items. The culture changed after the client was
            // started, so it is read when the request is built.
            const ServiceCall comma = Build(bench, "sec-1", "act-1", "", &address);
            EXPECT_EQ(comma.timestamp, "1797442201,75");
            // Spells out the nonce's recipe, and shows that the text digested is the timestamp as
            // sent, comma included.
            EXPECT_EQ(comma.nonce, ServiceMd5Hex("1797442201,75http://orvex.example/gamedemo"));
        });
}

TEST(ServiceRequestTest, APostArrivesByteForByteAndItsReplyIsRead)
{
    // The cases that send to a mock server set this option; those that just build or read texts
    // run without it.
    GameBenchOptions options;
    options.loopbackWeb = true;
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            // The secure prefix stays empty because this case does not switch to secure addresses.
            StartClient(bench, service.SchemePrefix(), "", "/");
            FixSeams(bench, 0.25);
            // The reply is set before the request goes out, since Post does not return until a
            // reply is stored.
            service.ReplyBody(kHealthyReply);
            EXPECT_EQ(Post(bench, "name=Ann Lee\nscore=15/20"), kHealthyResponse);

            const std::vector<ServiceCall> calls = service.Calls();
            // Fatal, because the next line would read past the end of an empty list.
            ASSERT_EQ(calls.size(), 1U);
            const ServiceCall& call = calls[0];
            EXPECT_EQ(call.request.method, "POST");
            EXPECT_EQ(call.request.target, "/demo/request?gameid=42&nocache=1234567&");
            EXPECT_EQ(call.query, "gameid=42&nocache=1234567&");
            EXPECT_EQ(call.request.Header("Content-Type"), "application/x-www-form-urlencoded");
            // The first hand-worked request; only the signature, which covers
            // the address and so the mock's port, is derived here.
            const std::string address = service.SchemePrefix() + "demo/request?gameid=42&nocache=1234567&";
            // The signed text is the items sorted by name and joined with "&", then, without
            // separators, the nonce, the timestamp, the plain section and action codes, the
            // address and the game code. The plain codes go into the digest but not into the
            // payload, which carries their signatures instead. The trailing underscore avoids the
            // C++ keyword.
            const std::string signed_ =
                std::string("action=6d705be9980750de0e393409cb69eab6&name=Ann%20Lee&nonce=") + kNonce +
                "&score=15%2F20&section=a6336fcb5e7b28a1d51e4e8afd88e17f&timestamp=" + kTimestamp + kNonce +
                kTimestamp + "sec-1act-1" + address + kGameCode;
            const std::string payload = std::string("nonce=") + kNonce + "&timestamp=" + kTimestamp +
                                        "&name=Ann%20Lee&score=15%2F20&section=a6336fcb5e7b28a1d51e4e8afd88e17f"
                                        "&action=6d705be9980750de0e393409cb69eab6&signature=" +
                                        ServiceMd5Hex(signed_);
            // The raw body is compared first and the mock's decoded payload next: the first pins
            // the encoding, the second shows that the mock undoes it correctly, which other tests
            // rely on.
            EXPECT_EQ(call.request.body, FormBody(payload));
            EXPECT_EQ(call.payload, payload);
            ExpectNoSecretInLog(bench);
        },
        options);
}

namespace
{
struct ReplyRow
{
    // The HTTP status alone does not decide the outcome: the 404 row has a readable body with
    // status 1 and counts as a success.
    int status;
    std::string body;
    // An empty body gives code 1, like a failed transfer, and an unreadable one gives -1 with the
    // reason. A reply that reports a failure keeps its own code and drops its data, as the row
    // with code 205 shows.
    std::string response;
};

// The replies' rows: success, errorCode, message, jsonObject and jsonArray.
const std::vector<ReplyRow>& ReplyRows()
{
    // Numbers are cut toward zero and held to the 32-bit range: 1.9 counts as 1 and -1e300 becomes
    // -2147483648. The row with -4294967295 and 4294967297 guards against wrapping, since the low
    // 32 bits of both are 1 and a wrapped status would pass for a success. The HTTPS part picks
    // rows by index, so a new row belongs at the end.
    static const std::vector<ReplyRow> rows = {
        {200, "", "success=false code=1 message=null object=none array=none"},
        {200, "not json",
         "success=false code=-1 message=The service's reply is not valid JSON (it fails at character 0). object=none "
         "array=none"},
        {200, "[1, 2]",
         "success=false code=-1 message=The service's reply is not a JSON object. object=none array=none"},
        {200, "{\"errorcode\":0}",
         "success=false code=-1 message=The service's reply has no \"status\" member. object=none array=none"},
        {200, "{\"status\":1}",
         "success=false code=-1 message=The service's reply has no \"errorcode\" member. object=none array=none"},
        {200, "{\"status\":\"1\",\"errorcode\":0}",
         "success=false code=-1 message=The \"status\" member of the service's reply is not a number. object=none "
         "array=none"},
        {200, "{\"status\":1,\"errorcode\":\"0\"}",
         "success=false code=-1 message=The \"errorcode\" member of the service's reply is not a number. object=none "
         "array=none"},
        {200, "{\"status\":1.0,\"errorcode\":0}", "success=true code=0 message=null object=none array=none"},
        {200, "{\"status\":1,\"errorcode\":0,\"data\":{\"a\":[1,\"x\"]}}",
         "success=true code=0 message=null object={\"a\":[1,\"x\"]} array=none"},
        {200, "{\"status\":1,\"errorcode\":0,\"data\":[{\"b\":null},2.5]}",
         "success=true code=0 message=null object=none array=[{\"b\":null},2.5]"},
        {200, "{\"status\":1,\"errorcode\":0,\"data\":7}", "success=true code=0 message=null object=none array=none"},
        {200, "{\"status\":1.9,\"errorcode\":0.9,\"data\":{}}",
         "success=true code=0 message=null object={} array=none"},
        {200, "{\"status\":2,\"errorcode\":205,\"data\":{\"a\":1}}",
         "success=false code=205 message=null object=none array=none"},
        {200, "{\"status\":1e300,\"errorcode\":-1e300}",
         "success=false code=-2147483648 message=null object=none array=none"},
        {200, "{\"status\":-4294967295,\"errorcode\":4294967297}",
         "success=false code=2147483647 message=null object=none array=none"},
        {404, "{\"status\":1,\"errorcode\":0,\"data\":[]}", "success=true code=0 message=null object=none array=[]"},
    };
    return rows;
}

void ExpectReplies(GameBench& bench, MockGameService& service, const std::vector<ReplyRow>& rows)
{
    for (const ReplyRow& row : rows)
    {
        // A fresh response for each row, so nothing set for one row carries over into the next.
        TestHttpResponse response;
        response.status = row.status;
        // Knows the reasons of 200 and 404, the two statuses in the table. A row with another
        // status needs its own reason here.
        response.reason = row.status == 200 ? "OK" : "Not Found";
        response.body = row.body;
        service.Reply(response);
        EXPECT_EQ(Post(bench), row.response) << row.status << " " << row.body;
    }
}
} // namespace

TEST(ServiceRequestTest, RepliesOfEveryShapeBecomeResponsesOverHttpAndHttps)
{
    GameBenchOptions options;
    options.loopbackWeb = true;
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService plain("/demo/");
            MockGameService secure("/demo/", TestCertificates::Get().GetTrustedServerContext());
            // Both prefixes are given at the start, but requests go to the plain mock until
            // EnableSecureAddresses is called.
            StartClient(bench, plain.SchemePrefix(), secure.SchemePrefix(), "/");
            // No request at all and no stored reply are told apart: the first gives code -1
            // without a message, the second code 1 with one.
            EXPECT_EQ(bench.Text("ServiceRequestChecks", "NullRequest"),
                      "success=false code=-1 message=null object=none array=none");
            EXPECT_EQ(bench.Text("ServiceRequestChecks", "NoStoredResponse"),
                      "success=false code=1 message=No reply has been stored under this result key yet. object=none "
                      "array=none");
            // Drops what was logged so far, so that the check after the replies sees their lines
            // alone.
            bench.Log().TakeLines();
            ExpectReplies(bench, plain, ReplyRows());
            // One call for each row: a reply that fails or cannot be read does not make the client
            // send again.
            EXPECT_EQ(plain.Calls().size(), ReplyRows().size());
            // The finished request alone gives the response; it names no
            // request to log, and logs nothing.
            EXPECT_EQ(bench.Log().TakeLines(), std::vector<std::string>{});

            // The main rows over TLS, the peer checked against the test CA.
            bench.Call("ServiceBench", "EnableSecureAddresses");
            const std::vector<ReplyRow>& all = ReplyRows();
            // Empty, not JSON, status 1.0, object data, array data, a reported error and the 404.
            // What is read must not depend on the scheme, so one row of each main kind is enough.
            ExpectReplies(bench, secure, {all[0], all[1], all[7], all[8], all[9], all[12], all[15]});
            EXPECT_EQ(secure.Calls().size(), 7U);
            // The plain mock's count has not moved, so no request went over plain HTTP once secure
            // addresses were on.
            EXPECT_EQ(plain.Calls().size(), all.size());
            ExpectNoSecretInLog(bench);
        },
        options);
}

// A reply within the bound is read once, whether or not it names a content
// type (the platform's downloads keep no response headers, so a scripted
// request names it): one that does costs no more than one that does not,
// where a second read would copy the whole body again, and its charset
// decodes it.
TEST(ServiceRequestTest, AReplyIsReadOnceWhetherOrNotItNamesItsContentType)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // 8 MiB, above the 4 MiB of padding plus the text, so the bound does not cut in and
            // the reading itself is what gets measured.
            int maxReplyBytes = 8 << 20;
            double timeoutSeconds = 3600.0;
            bench.Call("ServiceBench", "UseBounds", {&maxReplyBytes, &timeoutSeconds});
            struct Row
            {
                const char* headerBlock;
                std::string body;
                std::string text;
            };
            // The row without a header must stay first: it sets the amount the others are compared
            // with. In the last row é is the single byte E9, which is right only if the named
            // charset is used; read as UTF-8 it would not give the expected text.
            const std::vector<Row> rows = {
                {"", "caf\xC3\xA9", "caf\xC3\xA9"},
                {"Content-Type: application/json\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
                {"Content-Type: application/json; charset=utf-8\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
                {"Content-Type: text/plain; charset=iso-8859-1\r\n", "caf\xE9", "caf\xC3\xA9"},
            };
            // Large enough that a copy stands out of whatever else a read
            // allocates.
            const std::string padding(4 << 20, ' ');
            int64_t allocatedWithoutType = 0;
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.headerBlock);
                MonoObject* request = BindManagedWWW(new ScriptedRequest(row.headerBlock, padding + row.body, true));
                const int64_t allocated = bench.Value<int64_t>("ServiceBench", "ReadBoundedReply", {request});
                // The expected text has no padding, so LastReplyText must hand it back without the
                // leading spaces.
                EXPECT_EQ(bench.Text("ServiceBench", "LastReplyText"), row.text);
                // The allowance is half the padding, 2 MiB. Small differences between reads fit
                // into it, while a second copy of the body, at least 4 MiB, does not.
                if (*row.headerBlock == '\0')
                    allocatedWithoutType = allocated;
                else
                    EXPECT_LT(allocated, allocatedWithoutType + int64_t(padding.size() / 2));
            }
        });
}

TEST(ServiceRequestTest, AFailingOrHostileServerGivesAnErrorResponseAndTheNextRequestSucceeds)
{
    GameBenchOptions options;
    options.loopbackWeb = true;
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            MockGameService unknownCa("/demo/", TestCertificates::Get().GetUnknownCaServerContext());
            // An address on which nothing listens, used both as a direct target and as the place a
            // redirect leads to.
            const std::string closedPrefix = ClosedLoopbackPrefix();
            StartClient(bench, service.SchemePrefix(), "", "/");
            // Starts from the current settings and changes two of them, so the rest keep their
            // values.
            HttpSettings settings = HttpTransport::GetSettings();
            // Keeps the stalled row short: its body does not come before the gate is released at
            // the end, so this timeout is what ends the transfer.
            settings.idleTimeoutSeconds = 1;
            // Must lie between two replies: the 5000-character body has to exceed it, while the
            // deeply nested one has to fit, or that row would end as a transport error with code 1
            // and not reach the parser.
            settings.maxBodySize = 4096;
            HttpTransport::SetSettings(settings);

            // Announces 200 bytes and closes after 20, so the client can tell that the body is
            // incomplete.
            TestHttpResponse cut;
            cut.body = std::string(200, 'x');
            cut.closeAfterBytes = 20;
            TestHttpResponse stall;
            stall.body = kHealthyReply;
            stall.gateBeforePiece = 0;
            TestHttpResponse large;
            large.body = "{\"status\":1,\"errorcode\":0,\"data\":\"" + std::string(5000, 'y') + "\"}";
            TestHttpResponse redirect;
            redirect.status = 302;
            redirect.reason = "Found";
            redirect.headers = {{"Location", closedPrefix + "demo/elsewhere"}};
            struct Row
            {
                const char* name;
                // Empty where the address override leads away from the mock, since a reply set
                // there would not be fetched by that row.
                std::optional<TestHttpResponse> reply;
                std::string addressOverride;
                // The response's start: a transport error is code 1 with the
                // transport's text, a reply that cannot be read code -1 with
                // what was wrong.
                std::string start;
            };
            // One level past the 512 that the parser accepts. The reply arrives whole, so the
            // failure is one of reading, code -1, and not one of transport.
            int depth = 513;
            TestHttpResponse deep;
            deep.body = bench.Text("ServiceRequestChecks", "NestedReply", {&depth});
            const std::vector<Row> rows = {
                {"refused port", std::nullopt, closedPrefix + "demo/request", "success=false code=1 message="},
                {"close in mid-body", cut, "", "success=false code=1 message="},
                {"stall past the idle timeout", stall, "", "success=false code=1 message="},
                {"body over maxBodySize", large, "", "success=false code=1 message="},
                {"redirect to a closed port", redirect, "", "success=false code=1 message="},
                {"unknown CA", std::nullopt, unknownCa.SchemePrefix() + "demo/request",
                 "success=false code=1 message="},
                {"nesting past the cap", deep, "",
                 "success=false code=-1 message=The service's reply is not valid JSON (it fails at character "},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                if (row.reply)
                    service.Reply(*row.reply);
                const std::string response = Post(bench, "", row.addressOverride);
                // Compares just the start, because the transport's wording and the exact character
                // position are not fixed by this test.
                EXPECT_EQ(response.substr(0, row.start.size()), row.start) << response;
                // The rows whose start ends in "=" are the transport failures. For these a text
                // must follow: "null " there would mean that the error was lost on its way into
                // the response.
                if (row.start.back() == '=')
                {
                    EXPECT_NE(response.substr(row.start.size(), 5), "null ") << response;
                }
                // A healthy request after each failure shows that no state is left behind. After
                // the stalled row it is answered while the earlier reply is still held.
                service.ReplyBody(kHealthyReply);
                EXPECT_EQ(Post(bench), kHealthyResponse);
            }
            // The handshake failed before any request reached the service.
            EXPECT_TRUE(unknownCa.Calls().empty());
            // A released gate stays open, so this has to come after the stalled row; earlier, that
            // reply would simply arrive.
            service.ReleaseGate();
            ExpectNoSecretInLog(bench);
        },
        options);
}

// A message wins even on success. Without one, success or code 0 gives "No error.", and only then
// is the code looked up. Code 406 appears with success true and false to show that success comes
// before the lookup.
TEST(ServiceRequestTest, ErrorMessageGivesTheMessageThenNoErrorThenTheCodesText)
{
    struct Row
    {
        int code;
        std::string message;
        bool success;
        std::string text;
    };
    // The unknown codes sit right beside known ones: -2 by -1, 5 by 4, 210 by 209 and 602109 by
    // 602108. A lookup by range instead of by exact code would fail on them.
    const std::vector<Row> rows = {
        {205, "the service's words", false, "the service's words"},
        {0, "transport text", true, "transport text"},
        {0, "", false, "No error."},
        {406, "", true, "No error."},
        {-1, "", false, "The service's reply could not be read."},
        {1, "", false, "The service could not be reached or sent no reply."},
        {2, "", false, "The service did not accept the request."},
        {3, "", false, "The service did not accept the request's signature."},
        {4, "", false, "The service is not available for this game."},
        {100, "", false, "The statistics request failed."},
        {200, "", false, "The leaderboard request failed."},
        {209, "", false, "The player may not post scores."},
        {300, "", false, "The game value request failed."},
        {400, "", false, "The player level request failed."},
        {406, "", false, "A player level of that name exists already."},
        {500, "", false, "The data store request failed."},
        {600, "", false, "The lookup request failed."},
        {601, "", false, "The lookup found nothing."},
        {6021, "", false, "The data store object could not be saved."},
        {602101, "", false, "The data store object has no class name."},
        {602108, "", false, "The data store is full."},
        {-2, "", false, "The service reported an error this client does not know."},
        {5, "", false, "The service reported an error this client does not know."},
        {210, "", false, "The service reported an error this client does not know."},
        {602109, "", false, "The service reported an error this client does not know."},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const Row& row : rows)
            {
                // The rows are const and the arguments go by non-const address, so the two values
                // are copied first.
                int code = row.code;
                bool success = row.success;
                EXPECT_EQ(bench.Text("ServiceRequestChecks", "ErrorMessage",
                                     {&code, GameBench::String(row.message), &success}),
                          row.text)
                    << row.code << " '" << row.message << "' " << row.success;
            }
        });
}
