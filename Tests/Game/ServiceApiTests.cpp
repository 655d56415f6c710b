// The game-services client's API classes in the bench, against the mock
// service: the request codes derived from the key, every operation's request
// as the mock decodes it, the records and their helpers, the private board id
// of a page, the link tracker with the shell's URL stand-in, and the
// leaderboard pages read from list replies, failed and unreadable ones too.
#include "Classes/OpenURL.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/UrlOpener.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MockGameService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Used in this file only to search the log for the key. It has to be the key the client is started
// with, or that search can find nothing and proves nothing.
const char kCodesKey[] = "bench-api-key-7f3c9e1d";
const char kPage[] = "http://orvex.example/game";
// The same address as kPage with its colon and slashes percent-escaped. The two must change
// together: requests carry this form, while the check digests are made from the plain one.
const char kEscapedPage[] = "http%3A%2F%2Forvex.example%2Fgame";
// A reply for tests that look only at the request and need the client to be content with the
// answer.
const char kHealthy[] = "{\"status\":1,\"errorcode\":0,\"data\":{}}";

// Joins the half-open range from first up to but not including end, with an ampersand between
// items and none at either edge. With first equal to end the result is empty, which is how an
// operation without parameters compares equal to an empty text.
std::string Join(const std::vector<std::string>& items, size_t first, size_t end)
{
    std::string joined;
    for (size_t index = first; index < end; ++index)
        joined += (index > first ? "&" : "") + items[index];
    return joined;
}

// The signature the service checks for a code: the digest of the request's
// items before it (the section signature is among the action's), sorted,
// joined, followed by the code.
std::string SignatureFor(const ServiceCall& call, const std::string& code, long signaturesAfter)
{
    // Drops the signatures at the end of the list that did not exist yet when this one was made.
    // The list must hold at least signaturesAfter items.
    std::vector<std::string> items(call.items.begin(), call.items.end() - signaturesAfter);
    // Sorting makes the digest independent of the order in which the parameters were sent, so the
    // order needs its own check elsewhere.
    std::sort(items.begin(), items.end());
    // The code follows the last item directly, without an ampersand.
    return ServiceMd5Hex(Join(items, 0, items.size()) + code);
}

// The payload's items between the timestamp and the three signatures.
std::string ApiParameters(const ServiceCall& call) { return Join(call.items, 2, call.items.size() - 3); }

// Calls the operation and runs frames until the mock has received one more
// request and the reply has been handled; that request.
ServiceCall CallOnce(GameBench& bench, MockGameService& service, const std::string& operation)
{
    // Taken before the call, so the wait counts this operation's request and not one sent earlier.
    const size_t before = service.Calls().size();
    bench.Call("ServiceApiChecks", "Call", {GameBench::String(operation)});
    // Waits for exactly one more request; two arriving together would never satisfy it and the
    // wait would run out.
    EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == before + 1; })) << operation;
    // The mock counts a request when it receives it, before the client has its answer, so a few
    // more frames are run for the reply. Tests that depend on the stored result still wait for it
    // themselves.
    bench.StepFrames(3);
    const std::vector<ServiceCall> calls = service.Calls();
    // If no request ever came, an empty call goes back in place of a read past an empty list, and
    // the caller's comparisons fail in the ordinary way.
    return calls.empty() ? ServiceCall{} : calls.back();
}

// The payload ends with the section, action and overall signatures. The section signature is made
// first, so all three are left out of its digest.
std::string SectionFor(const ServiceCall& call, const std::string& code) { return SignatureFor(call, code, 3); }
// By now the section signature is in the list and is digested with the rest, so only two items are
// left out. For an operation without parameters that leaves nonce, timestamp and section.
std::string ActionFor(const ServiceCall& call, const std::string& code) { return SignatureFor(call, code, 2); }

// The page stored under a routine's key, written as text: a summary line, then one line for each
// score. The text "none" means that nothing has been stored under the key, which the waits in the
// tests below rely on.
std::string Page(GameBench& bench, const char* key)
{
    return bench.Text("ServiceApiChecks", "StoredPage", {GameBench::String(key)});
}
} // namespace

TEST(ServiceApiTest, RequestCodesAreDigestsOfFixedTextsAndTheKeyAndNeverLogged)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // One line for each code, as class and field, an equals sign, 32 hex digits and a line
            // break. The searches below depend on that shape.
            const std::string codes = bench.Text("ServiceApiChecks", "Codes");
            // Worked out by hand: md5 of the class's fixed text followed by
            // the key.
            for (const char* line : {"PlayStatsApi.sectionCode=0cb2d24b24bc50e204ecc9e52bd20cba\n",
                                     "PlayStatsApi.viewsCode=2ede6d6af647c00fcc09ede3d0a5a1c7\n",
                                     "GameVarsApi.sectionCode=278dab4022754bbec6e523f6895dd2a3\n",
                                     "GameVarsApi.loadAllCode=0b04a0e37ea5c8156203fd9486fdbd10\n",
                                     "LookupApi.sectionCode=bf54112dbe9ca5970e09e76c4b600718\n",
                                     "LookupApi.lookupCode=ce18f36479b91222d2cae4c0cf0d60fd\n",
                                     "LeaderboardApi.saveAndListCode=fc8f4bf7dfc826a0756408858132520c\n",
                                     "DataStoreApi.findCode=54d746412f8ae9d2872cc60b16404982\n",
                                     "PlayerLevelApi.rateCode=27101add29618be088ddce4c88eea355\n"})
            {
                // The line break belongs to the text searched for, so a code with extra characters
                // after the digest does not match.
                EXPECT_NE(codes.find(line), std::string::npos) << line << codes;
            }
            // 8 + 3 + 2 + 6 + 5 + 5 codes, all set.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 29) << codes;
            // An equals sign directly before a line break would be a code left empty, which the
            // count of lines alone would not notice.
            EXPECT_EQ(codes.find("=\n"), std::string::npos) << codes;

            // A second Initialize with another key changes nothing.
            int64_t gameId = 43;
            bench.Call("ServiceBench", "Initialize",
                       {&gameId, GameBench::String("other"), GameBench::String("another-key")});
            // The whole text is compared, so not a single code may have been derived again from
            // the other key.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "Codes"), codes);

            // The mock sees signatures made from the derived codes.
            service.ReplyBody(kHealthy);
            // Lookup sends no parameters, so its section digest covers just the nonce and the
            // timestamp, and a mismatch points at the code itself. LoadAll below does the same for
            // a second class.
            const ServiceCall lookup = CallOnce(bench, service, "Lookup");
            EXPECT_EQ(lookup.sectionSignature, SectionFor(lookup, "bf54112dbe9ca5970e09e76c4b600718"));
            EXPECT_EQ(lookup.actionSignature, ActionFor(lookup, "ce18f36479b91222d2cae4c0cf0d60fd"));
            service.ReplyBody(kHealthy);
            const ServiceCall all = CallOnce(bench, service, "LoadAll");
            EXPECT_EQ(all.sectionSignature, SectionFor(all, "278dab4022754bbec6e523f6895dd2a3"));
            EXPECT_EQ(all.actionSignature, ActionFor(all, "0b04a0e37ea5c8156203fd9486fdbd10"));

            // Read only after the requests, so that lines written while starting, while
            // initializing again and while sending are all searched.
            for (const std::string& line : bench.Log().TakeLines())
            {
                EXPECT_EQ(line.find(kCodesKey), std::string::npos) << line;
                // Walks the codes text from one equals sign to the next. Hex digits contain no
                // equals sign, so each one found stands directly before a code.
                size_t at = 0;
                while ((at = codes.find('=', at)) != std::string::npos)
                {
                    // An MD5 digest written in hex is always 32 characters long.
                    const std::string code = codes.substr(at + 1, 32);
                    EXPECT_EQ(line.find(code), std::string::npos) << line;
                    // Steps past the sign just found; without this the search would find the same
                    // one for ever.
                    ++at;
                }
            }
        },
        ServiceBenchOptions());
}

TEST(ServiceApiTest, EveryOperationSendsItsParametersInOrderUnderItsCodesAndStoresUnderItsKey)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // From here the client signs with short readable texts such as stats-section, which
            // the rows name, so a wrong code shows in a row by its name and not as an unknown
            // digest.
            bench.Call("ServiceApiChecks", "UseCodes");
            // An operation called without a date still sends the three date fields, all zero, in
            // front of its other parameters.
            const std::string zeroDate = "day=0&month=0&year=0";
            // The check value is the digest of the plain page address followed by the points in
            // decimal, with nothing between them. The escaped address of the payload would give
            // another digest.
            const std::string check1234 = ServiceMd5Hex(std::string(kPage) + "1234");
            const std::string checkMinus5 = ServiceMd5Hex(std::string(kPage) + "-5");
            // Nine thousand million does not fit into 32 bits, so this score shows that points
            // keep their full value both in the request and in the check.
            const std::string check9e9 = ServiceMd5Hex(std::string(kPage) + "9000000000");
            const std::string page = std::string("url=") + kEscapedPage;
            // The third sample score's fields, numbered from 0 in the order they are sent. Values
            // are escaped, the space as %20, while the count of fields travels separately.
            const std::string customC = "ckey0=a&cvalue0=1&ckey1=b&cvalue1=x%20y&ckey2=c&cvalue2=3";
            // One operation and what the service must see of it.
            struct Row
            {
                // The operation's name and its arguments, separated by bars, as the fixture script
                // takes them apart. With t and f it spells the flags, and arguments left off the
                // end fall to the shorter call form.
                std::string operation;
                // The readable codes expected to have signed the request, one for the class and
                // one for the operation.
                const char* section;
                const char* action;
                // The exact text between timestamp and signatures, so order, escaping and repeated
                // names all count. Empty when the operation sends none.
                std::string parameters;
                // Where the client files the reply. Several rows share a key, for instance Views
                // with and without a date, so the key alone cannot tell whose reply is stored.
                const char* key;
            };
            // Save, SaveAndList and List name and order similar fields differently: the same
            // custom fields are counted by customcount in one and numfields in the other, and
            // filters travel as lkey and lvalue with SaveAndList but as ckey and cvalue with List.
            // A, B and C pick sample scores: A with 1234 points and no fields, B with -5 and one,
            // C with 9000000000, three fields and a source.
            const std::vector<Row> rows = {
                {"Views", "stats-section", "stats-views", zeroDate, "views"},
                {"Views|16|12|2026", "stats-section", "stats-views", "day=16&month=12&year=2026", "views"},
                {"Plays", "stats-section", "stats-plays", zeroDate, "plays"},
                {"Plays|1|2|2025", "stats-section", "stats-plays", "day=1&month=2&year=2025", "plays"},
                {"PlayTime", "stats-section", "stats-playtime", zeroDate, "playtime"},
                {"PlayTime|3|4|2024", "stats-section", "stats-playtime", "day=3&month=4&year=2024", "playtime"},
                {"CustomMetric|coins", "stats-section", "stats-custom", zeroDate + "&metric=coins", "custommetric"},
                {"CustomMetric|coins|5|6|2026", "stats-section", "stats-custom",
                 "day=5&month=6&year=2026&metric=coins", "custommetric"},
                {"LevelCounterMetric|tries|level 3", "stats-section", "stats-counter",
                 zeroDate + "&metric=tries&level=level%203", "levelcounter"},
                {"LevelCounterMetric|tries|w1|1|2|2026", "stats-section", "stats-counter",
                 "day=1&month=2&year=2026&metric=tries&level=w1", "levelcounter"},
                {"LevelCounterMetricInt|tries|12", "stats-section", "stats-counter",
                 zeroDate + "&metric=tries&level=12", "levelcounter"},
                {"LevelCounterMetricInt|tries|-7|1|2|2026", "stats-section", "stats-counter",
                 "day=1&month=2&year=2026&metric=tries&level=-7", "levelcounter"},
                {"LevelRangedMetric|time|w2", "stats-section", "stats-ranged", zeroDate + "&metric=time&level=w2",
                 "levelranged"},
                {"LevelRangedMetric|time|w2|9|9|2026", "stats-section", "stats-ranged",
                 "day=9&month=9&year=2026&metric=time&level=w2", "levelranged"},
                {"LevelRangedMetricInt|time|4", "stats-section", "stats-ranged", zeroDate + "&metric=time&level=4",
                 "levelranged"},
                {"LevelRangedMetricInt|time|4|9|9|2026", "stats-section", "stats-ranged",
                 "day=9&month=9&year=2026&metric=time&level=4", "levelranged"},
                {"LevelAverageMetric|stars|w3", "stats-section", "stats-average",
                 zeroDate + "&metric=stars&level=w3", "levelaverage"},
                {"LevelAverageMetric|stars|w3|1|1|2027", "stats-section", "stats-average",
                 "day=1&month=1&year=2027&metric=stars&level=w3", "levelaverage"},
                {"LevelAverageMetricInt|stars|2147483647", "stats-section", "stats-average",
                 zeroDate + "&metric=stars&level=2147483647", "levelaverage"},
                {"LevelAverageMetricInt|stars|5|1|1|2027", "stats-section", "stats-average",
                 "day=1&month=1&year=2027&metric=stars&level=5", "levelaverage"},
                {"LoadAll", "vars-section", "vars-all", "", "load"},
                {"LoadOne|best time", "vars-section", "vars-one", "name=best%20time", "loadone"},
                {"Lookup", "lookup-section", "lookup-action", "", "lookup"},
                {"CreatePrivate|Cup|t|p?q", "board-section", "board-create", "table=Cup&flag=y&pagetext=p%3Fq",
                 "createprivate"},
                {"LoadPrivate|b77", "board-section", "board-load", "boardid=b77", "loadprivate"},
                // Save: flags 2 and 3 default false; no custom fields, a null
                // and an empty source, one and three fields.
                {"Save|Weekly|A|t", "board-section", "board-save",
                 "table=Weekly&flag=y&name=Ann%20Lee&points=1234&flagb=n&check=" + check1234 +
                     "&customcount=0&source=&flagc=n&" + page,
                 "save"},
                {"Save|Weekly|B|f|t", "board-section", "board-save",
                 "table=Weekly&flag=n&name=Bo&points=-5&flagb=y&check=" + checkMinus5 +
                     "&customcount=1&source=&flagc=n&" + page + "&ckey0=lap&cvalue0=1",
                 "save"},
                {"Save|Weekly|C|f|f|t", "board-section", "board-save",
                 "table=Weekly&flag=n&name=Cy&points=9000000000&flagb=n&check=" + check9e9 +
                     "&customcount=3&source=web%2Fkit&flagc=y&" + page + "&" + customC,
                 "save"},
                {"SaveAndList|Weekly|A|t|alltime|20|f", "board-section", "board-saveandlist",
                 "table=Weekly&flag=y&flagc=n&name=Ann%20Lee&points=1234&flagb=n&check=" + check1234 +
                     "&numfields=0&source=&" + page + "&flagd=n&perpage=20&mode=alltime&numfilters=0",
                 "saveandlist"},
                {"SaveAndList|Weekly|C|f|today|5|t|t|t", "board-section", "board-saveandlist",
                 "table=Weekly&flag=n&flagc=y&name=Cy&points=9000000000&flagb=y&check=" + check9e9 +
                     "&numfields=3&source=web%2Fkit&" + page + "&" + customC +
                     "&flagd=y&perpage=5&mode=today&numfilters=0",
                 "saveandlist"},
                {"SaveAndList|Weekly|B|f|today|5|f|f|f|null", "board-section", "board-saveandlist",
                 "table=Weekly&flag=n&flagc=n&name=Bo&points=-5&flagb=n&check=" + checkMinus5 + "&numfields=1&source=&" +
                     page + "&ckey0=lap&cvalue0=1&flagd=n&perpage=5&mode=today&numfilters=0",
                 "saveandlist"},
                {"SaveAndList|Weekly|B|f|today|5|f|f|f|team=red,age=9 10", "board-section", "board-saveandlist",
                 "table=Weekly&flag=n&flagc=n&name=Bo&points=-5&flagb=n&check=" + checkMinus5 + "&numfields=1&source=&" +
                     page + "&ckey0=lap&cvalue0=1&flagd=n&perpage=5&mode=today&numfilters=2&lkey0=team&lvalue0=red"
                            "&lkey1=age&lvalue1=9%2010",
                 "saveandlist"},
                // List: the page-address field carries the flag D field's
                // name; filters under the custom prefixes; friends.
                {"List|Weekly|t|alltime|2|10", "board-section", "board-list",
                 "table=Weekly&flag=y&mode=alltime&page=2&perpage=10&filters=0&url=flagd&flagc=n", "list"},
                {"List|Weekly|f|alltime|1|10|t", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=0&url=flagd&flagc=y", "list"},
                {"List|Weekly|f|alltime|1|10|f|team=red", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=1&url=flagd&ckey0=team&cvalue0=red"
                 "&flagc=n",
                 "list"},
                {"List|Weekly|f|alltime|1|10|t||null", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=0&url=flagd&flagc=y", "list"},
                {"List|Weekly|f|alltime|1|10|t||", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=0&url=flagd&flagc=y", "list"},
                {"List|Weekly|f|alltime|1|10|t|null|u1,u 2", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=0&url=flagd&flagc=y"
                 "&friendslist=u1%2Cu%202",
                 "list"},
                // Ids without the friends flag are not sent.
                {"List|Weekly|f|alltime|1|10|f|null|u1", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=0&url=flagd&flagc=n", "list"},
                // A filter table of other kinds arrives as text forms.
                {"List|Weekly|f|alltime|1|10|f|mixed", "board-section", "board-list",
                 "table=Weekly&flag=n&mode=alltime&page=1&perpage=10&filters=1&url=flagd&ckey0=7&cvalue0=2.5&flagc=n",
                 "list"},
            };
            // Taken by reference on purpose: the row's index is worked out from its address inside
            // the vector, and a copy would have an unrelated one.
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.operation);
                // The reply carries the key, so the response found under
                // the row's key is this request's.
                const std::string reply = std::string("{\"status\":2,\"errorcode\":") +
                                          std::to_string(100 + (&row - rows.data())) + ",\"data\":{}}";
                // Set before the operation is called, since the request may be answered within the
                // first frames of the wait.
                service.ReplyBody(reply);
                const ServiceCall call = CallOnce(bench, service, row.operation);
                // The comparisons below read the decoded items, so a payload that could not be
                // decoded ends the test here.
                ASSERT_TRUE(call.decoded);
                // The query holds the same text for every operation; what the operation itself
                // sends is in the payload alone.
                EXPECT_EQ(call.request.target, "/demo/request?gameid=42&nocache=1234567&");
                EXPECT_EQ(ApiParameters(call), row.parameters);
                // Puts the payload together again from its decoded parts, which proves that
                // nothing else stands between or after them. Without parameters the extra
                // ampersand has to go too: for LoadAll the section follows the timestamp directly.
                EXPECT_EQ(call.payload, "nonce=" + call.nonce + "&timestamp=" + call.timestamp +
                                            (row.parameters.empty() ? "" : "&" + row.parameters) + "&section=" +
                                            call.sectionSignature + "&action=" + call.actionSignature +
                                            "&signature=" + call.signature);
                EXPECT_EQ(call.sectionSignature, SectionFor(call, row.section));
                EXPECT_EQ(call.actionSignature, ActionFor(call, row.action));
                // The number the reply was given: the row's index plus 100, so the first Plays
                // row, at index 2, waits for 102. An earlier reply under the same key carries a
                // lower number and cannot end the wait.
                const std::string code = std::to_string(100 + (&row - rows.data()));
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&]
                    {
                        return bench.Text("ServiceApiChecks", "StoredCode",
                                          {GameBench::String(row.operation), GameBench::String(row.key)}) == code;
                    }));
            }
            // Asked once after all the rows, when each call that took filters has run.
            EXPECT_TRUE(bench.Value<bool>("ServiceApiChecks", "FiltersDisposed"));
        },
        ServiceBenchOptions());
}

TEST(ServiceApiTest, RecordsHaveTheirDefaultsAndHelpers)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // The texts tell null from empty on purpose: a level's name starts as null, its second
            // id and extra texts as empty. Dates nobody set show the first day of year 1, the
            // runtime's default date, while the date text already reads Just now.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "RecordDefaults"),
                      "object id=null className=null pointers=0 values={} password=null "
                      "dates=0001-01-01 00:00:00,0001-01-01 00:00:00\n"
                      "pointer fieldName=owner target=True\n"
                      "query className=null pointers=0 values={} order=null limit=10\n"
                      "level levelId=null secondId='' extraText1='' extraText2='' name=null data=null "
                      "dateText=Just now customData={} ints=0,0,0 double=0 date=0001-01-01 00:00:00\n"
                      "score name=null sourceText=null unusedText=null dateText=Just now customData={} points=0 "
                      "date=0001-01-01 00:00:00 rank=0 saveListFlag=False");
            // The records' tables, then their hash maps taken before "later"
            // was set.
            const std::string table = "{3=1.5,7=seven,flag=True,kept=k,none=null}";
            // The same entries plus the one set afterwards, in the order the fixture lists them,
            // which is by key.
            const std::string later = "{3=1.5,7=seven,flag=True,kept=k,later=l,none=null}";
            // The two live tables come first and show the later entry; the two hash maps do not.
            // So the maps are copies made when asked for and not views of the tables.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "CustomValues"),
                      later + " " + later + " " + table + " " + table + " fresh=True");
            // The space of the level id stays as it is: this helper joins the parts of the address
            // without escaping them.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "Thumbnail", {GameBench::String("lvl 9")}),
                      "http://thumbnails.orvex.example/42/demo/lvl 9");
            // Class name, id, password, the values, then the pointers from
            // the last down to the first.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "ObjectParameters"),
                      "classname=Save&id=&password=&dataslot=2&dataname=Ann&pointer1fieldname=team"
                      "&pointer1classname=Team&pointer1id=null&pointer0fieldname=owner&pointer0classname=Player"
                      "&pointer0id=p1");
        },
        ServiceBenchOptions());
}

TEST(ServiceApiTest, ThePrivateBoardIdIsReadFromThePageAddress)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // Exactly 24 letters, the one length accepted. The rows cut it to 23 or add a letter
            // to stand just beside that limit.
            const std::string id24 = "abcdefghijklmnopqrstuvwx";
            struct Row
            {
                std::string page;
                std::string id;
            };
            // An id counts only in the query, so the first row, with no question mark, has none.
            // The value ends at an ampersand or a hash sign and is measured after that cut: 20
            // letters, a hash sign and abcd leave 20, not 24, and give no id.
            const std::vector<Row> rows = {
                {"http://site/game/orvex_board=" + id24, "null"},
                {"http://site/game?level=2", "null"},
                {"http://site/game?orvex_board=" + id24.substr(0, 23), "null"},
                {"http://site/game?orvex_board=" + id24, id24},
                {"http://site/game?orvex_board=" + id24 + "y", "null"},
                {"http://site/game?a=1&orvex_board=" + id24 + "&lang=de", id24},
                {"http://site/game?orvex_board=" + id24 + "#top", id24},
                {"http://site/game?orvex_board=" + id24 + "#top&b=2", id24},
                {"http://site/game?orvex_board=" + id24.substr(0, 20) + "#abcd", "null"},
                // The first board parameter counts.
                {"http://site/game?orvex_board=short&orvex_board=" + id24, "null"},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.page);
                // Replaces the address of the row before, so every row is read afresh by the same
                // client.
                bench.Call("ServiceApiChecks", "UsePageAddress", {GameBench::String(row.page)});
                // The fixture writes a missing id as the text "null", which is why the rows can
                // hold it as an ordinary string.
                EXPECT_EQ(bench.Text("ServiceApiChecks", "PrivateId"), row.id);
            }
        },
        ServiceBenchOptions());
}

TEST(ServiceApiTest, LinkTrackerOpensTheAddressAndCountsTheClickAndItsSite)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // The player's start-up hands Application.OpenURL to the shell's
            // opener (InstallScriptingRuntime); the bench does it here.
            SetApplicationOpenURLFunction(&OpenURL);
            bench.Call("PlayLogChecks", "Run", {GameBench::String("View")});
            // The view's own upload has to be through first, or it would be counted as the upload
            // of the first link below.
            EXPECT_TRUE(bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() == 1; }));
            bench.Log().TakeLines();
            // Starts the list of opened addresses empty, so the first row is judged by its own
            // address.
            ClearOpenedUrls();
            struct Row
            {
                std::string address;
                // Whether the platform takes the address. The click is counted in either case, so
                // this changes only what is expected of the opener and the log.
                bool opened;
                // The two events of the upload: the site's, then the link's.
                std::string events;
            };
            const std::vector<Row> rows = {
                {"http://www.Example.com/shop/item?id=3", true,
                 "lkexample.com/DomainTotals/http:__www.Example.com_/1/1/0~lkstore/menu/"
                 "http:__www.Example.com_shop_item?id=3/1/1/0"},
                // The same link again: neither is unique any more.
                {"http://www.Example.com/shop/item?id=3", true,
                 "lkexample.com/DomainTotals/http:__www.Example.com_/0/1/0~lkstore/menu/"
                 "http:__www.Example.com_shop_item?id=3/0/1/0"},
                // The site is told apart before its name is lower-cased: "example.com"
                // is new beside "Example.com".
                {"http://example.com", true,
                 "lkexample.com/DomainTotals/http:__example.com_/1/1/0~lkstore/menu/http:__example.com/1/1/0"},
                {"http://news.site.org?x=1", true,
                 "lknews.site.org/DomainTotals/http:__news.site.org_/1/1/0~lkstore/menu/"
                 "http:__news.site.org?x=1/1/1/0"},
                // An https address is cut as a plain one: its site is "https:".
                {"https://www.secure.net/a", true,
                 "lkhttps:/DomainTotals/http:__https:_/1/1/0~lkstore/menu/https:__www.secure.net_a/1/1/0"},
                // Refused by the platform, counted all the same.
                {"file:///etc/passwd", false,
                 "lkfile:/DomainTotals/http:__file:_/1/1/0~lkstore/menu/file:___etc_passwd/1/1/0"},
            };
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.address);
                // Uploads pile up over the whole test, so each row waits for one more than it
                // found.
                const size_t uploads = UploadedEvents(service.Calls()).size();
                // The result is true even for the address the platform refuses, so it says that
                // the click was taken and not that a page opened.
                EXPECT_TRUE(bench.Value<bool>("ServiceApiChecks", "Open",
                                              {GameBench::String(row.address), GameBench::String("store"),
                                               GameBench::String("menu")}));
                const std::vector<std::string> opened = GetOpenedUrls();
                if (row.opened)
                {
                    // Stops here when nothing was opened, since the next line reads the last entry
                    // of the list.
                    ASSERT_FALSE(opened.empty());
                    EXPECT_EQ(opened.back(), row.address);
                    EXPECT_TRUE(bench.Log().TakeLines().empty());
                }
                else
                {
                    // Refused means that the address did not reach the list, whether the list is
                    // empty or ends in something else.
                    EXPECT_TRUE(opened.empty() || opened.back() != row.address);
                    // The refusal is reported with exactly one line, read before the upload can
                    // add any of its own.
                    EXPECT_EQ(bench.Log().TakeLines().size(), 1U);
                }
                // The second row opens the same address as the first. With the old entry left in
                // the list it would pass without opening anything.
                ClearOpenedUrls();
                // Forced at once: one upload holding both events.
                EXPECT_TRUE(
                    bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() == uploads + 1; }));
                // Decoded first, so that the rows can hold the events in readable form.
                EXPECT_EQ(MockGameService::PercentDecode(UploadedEvents(service.Calls()).back(), false), row.events);
                // Lines written during the upload would otherwise break the next row's check that
                // opening logs nothing.
                bench.Log().TakeLines();
            }
            // Each first click leaves two keys, the address and the site, both followed by the
            // group "store"; the name "menu" is not part of them. The repeated link added none,
            // and Example.com and example.com stand side by side because the key keeps the
            // capitals.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "ClickedKeys"),
                      "http://www.Example.com/shop/item?id=3|store Example.com http://example.com|store example.com "
                      "http://news.site.org?x=1|store news.site.org https://www.secure.net/a|store https: "
                      "file:///etc/passwd|store file:");

            // No address: counted as the empty text, which the platform
            // refuses with its line.
            const size_t before = UploadedEvents(service.Calls()).size();
            EXPECT_TRUE(bench.Value<bool>("ServiceApiChecks", "OpenNothing"));
            // The last row emptied the list, so any entry here would come from this call.
            EXPECT_TRUE(GetOpenedUrls().empty());
            EXPECT_EQ(bench.Log().TakeLines().size(), 1U);
            EXPECT_TRUE(bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() == before + 1; }));
            // With no address both names shrink to what surrounds them: the site's group is a bare
            // lk, its address the prefix and closing slash as http:___, and the link's own place
            // between two slashes is empty. Both still count as new.
            EXPECT_EQ(MockGameService::PercentDecode(UploadedEvents(service.Calls()).back(), false),
                      "lk/DomainTotals/http:___/1/1/0~lkstore/menu//1/1/0");
            bench.Log().TakeLines();

            // The player-level events go to the event log.
            const size_t uploads = UploadedEvents(service.Calls()).size();
            bench.Call("ServiceApiChecks", "Call", {GameBench::String("LogLevelEvents|lv7")});
            // The level events are only collected by the call before; this sends them without
            // waiting for the log's own time.
            bench.Call("PlayLogChecks", "Run", {GameBench::String("ForceSend")});
            EXPECT_TRUE(bench.RunFramesUntil([&] { return UploadedEvents(service.Calls()).size() == uploads + 1; }));
            // One call with lv7 gives five events, lev1 to lev5, in that order and within a single
            // upload.
            EXPECT_EQ(MockGameService::PercentDecode(UploadedEvents(service.Calls()).back(), false),
                      "lev1lv7~lev2lv7~lev3lv7~lev4lv7~lev5lv7");
        },
        ServiceBenchOptions());
}

namespace
{
// Wraps data as a successful reply. The text goes in as it stands, so the caller must pass
// complete JSON, and may pass a badly formed page on purpose.
std::string ListReply(const std::string& data) { return "{\"status\":1,\"errorcode\":0,\"data\":" + data + "}"; }

// Chosen to sit outside what the records can hold: a total and points beyond 32 bits on both
// sides, ranks beyond 64 bits, fractions, and dates with and without a time. The submitted member
// comes as the text true, as a JSON boolean and as the text True, to show which one counts.
const char kFullPage[] =
    "{\"total\":3000000000,\"scores\":["
    "{\"name\":\"Ann%20Lee\",\"points\":3000000000,\"date\":\"12/16/2026 17:30:00\",\"rdate\":\"1%20hour%20ago\","
    "\"rank\":1e20,\"submitted\":\"true\",\"fields\":{\"k%20x\":\"v%2Bw\",\"lap\":\"2\"}},"
    "{\"name\":\"Bo\",\"points\":-3000000000.5,\"date\":\"2026-01-02\",\"rdate\":\"x\",\"rank\":-2.9,"
    "\"submitted\":true},"
    "{\"name\":\"Cy\",\"points\":-2.9,\"date\":\"2026-01-02 03:04:05\",\"rdate\":\"y\",\"rank\":-1e30,"
    "\"submitted\":\"True\"}]}";

// The full page as stored, with the save-and-list flag of the first score.
std::string FullPageStored(bool firstFlag)
{
    // Numbers too large stop at the limit of their type: 3000000000 points become 2147483647 and a
    // rank of 1e20 becomes 9223372036854775807. Fractions are cut towards zero, so -2.9 is stored
    // as -2. A date without a time means midnight. Names and custom values are unescaped, v%2Bw to
    // v+w, but custom keys are not, so k%20x stays. Only the text true in lower case sets the
    // flag.
    return std::string("success=true code=0 total=2147483647 scores=3\n") +
           "Ann Lee|2147483647|2026-12-16 17:30:00|1 hour ago|9223372036854775807|" + (firstFlag ? "flag" : "-") +
           "|{k%20x=v+w,lap=2}\n"
           "Bo|-2147483648|2026-01-02 00:00:00|x|-2|-|{}\n"
           "Cy|-2|2026-01-02 03:04:05|y|-9223372036854775808|-|{}";
}

// The tests tell the two routines apart by comparing pointers with these arrays, so their rows
// must use the names; an equal literal typed in place could be taken for the other routine.
const char kListCall[] = "List|Weekly|f|alltime|1|10";
const char kSaveAndListCall[] = "SaveAndList|Weekly|A|t|alltime|20|f";
} // namespace

TEST(ServiceApiTest, ListRepliesBecomePagesOfScores)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // The two routines read the same page layout and differ in the key they store under
            // and in the submitted flag.
            struct Routine
            {
                const char* call;
                const char* key;
                // True for save-and-list alone; the plain list leaves the flag unset even when the
                // reply carries it.
                bool readsFlag;
            };
            for (const Routine& routine : {Routine{kListCall, "list", false},
                                           Routine{kSaveAndListCall, "saveandlist", true}})
            {
                SCOPED_TRACE(routine.call);
                service.ReplyBody(ListReply(kFullPage));
                CallOnce(bench, service, routine.call);
                // Each routine stores under its own key, so the key is still empty at this point
                // in both rounds and the wait really ends with this reply.
                EXPECT_TRUE(bench.RunFramesUntil([&] { return Page(bench, routine.key) != "none"; }));
                EXPECT_EQ(Page(bench, routine.key), FullPageStored(routine.readsFlag));

                // Dates are read as the current culture writes them.
                bench.Call("ServiceApiChecks", "UseDayFirstDates");
                // There is no month 13, so this date can be read only with the day first. The
                // single score also tells this page from the one before, which has three, and the
                // wait below looks for that.
                service.ReplyBody(ListReply("{\"total\":1,\"scores\":[{\"name\":\"D\",\"points\":1,"
                                            "\"date\":\"13.01.2026 08:00:00\",\"rdate\":\"\",\"rank\":1}]}"));
                CallOnce(bench, service, routine.call);
                EXPECT_TRUE(bench.RunFramesUntil([&]
                                                 { return Page(bench, routine.key).find("scores=1") != std::string::npos; }));
                EXPECT_EQ(Page(bench, routine.key), "success=true code=0 total=1 scores=1\nD|1|2026-01-13 08:00:00||1|-|{}");
                // Takes the day-first culture back before the next routine, whose full page has
                // 12/16/2026 with the month first.
                bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("")});
                // None of the pages so far may have been reported as unreadable, the clamped
                // numbers included.
                EXPECT_TRUE(bench.Log().TakeLines().empty());
            }

            // An empty page; a page of 100,000 scores (about 11 MB) is read
            // whole under a reply bound that takes it.
            service.ReplyBody(ListReply("{\"total\":0,\"scores\":[]}"));
            CallOnce(bench, service, kListCall);
            // An empty list is stored as a page with 0 scores, which differs from the null a
            // failed request leaves.
            EXPECT_TRUE(bench.RunFramesUntil([&] { return Page(bench, "list").find("scores=0") != std::string::npos; }));
            // 16 << 20 is 16777216 bytes, enough for a page of about 11 MB.
            int maxReplyBytes = 16 << 20;
            // An hour, so that the time limit does not end the request while the large reply is
            // still being read.
            double timeoutSeconds = 3600.0;
            bench.Call("ServiceBench", "UseBounds", {&maxReplyBytes, &timeoutSeconds});
            int count = 100000;
            service.ReplyBody(bench.Text("ServiceApiChecks", "LargePage", {&count}));
            CallOnce(bench, service, kListCall);
            // Compares the whole text: for a page of this size the fixture gives the summary line
            // alone, and the scores are checked through their ends below.
            EXPECT_TRUE(
                bench.RunFramesUntil([&] { return Page(bench, "list") == "success=true code=0 total=100000 scores=100000"; }));
            // The first score's name, then the last one with its points, rank and fields. Score
            // 99999 has rank 100000, so the list is complete and in its original order.
            EXPECT_EQ(bench.Text("ServiceApiChecks", "Ends", {GameBench::String("list")}), "s0 s99999|99999|100000|{k=v}");
        },
        ServiceBenchOptions());
}

TEST(ServiceApiTest, FailedAndUnreadableListRepliesStoreAsTheRoutinesPromise)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            // An address on this machine where nothing listens, for the request that cannot even
            // connect.
            const std::string closedPrefix = ClosedLoopbackPrefix();
            StartServiceClient(bench, service);
            // The stalled reply below ends only through the idle timeout, so a short one keeps the
            // test from waiting long.
            UseShortIdleTimeout();

            // Failed requests: stored with no page and a total of 0.
            const std::string failed = "success=false code=1 total=0 scores=null";
            TestHttpResponse cut;
            cut.body = std::string(200, 'x');
            // The connection closes after 20 of the 200 bytes, in the middle of the body.
            cut.closeAfterBytes = 20;
            TestHttpResponse stall;
            stall.body = ListReply(kFullPage);
            // The gate stays shut until both routines are through, so this reply can end in no
            // other way than by the timeout.
            stall.gateBeforePiece = 0;
            // Past the depth the reader accepts. The reply arrives whole and is refused while
            // being read, which is why its code is -1 and not the 1 of a failed transfer.
            int depth = 513;
            TestHttpResponse deep;
            deep.body = bench.Text("ServiceRequestChecks", "NestedReply", {&depth});
            for (const char* call : {kListCall, kSaveAndListCall})
            {
                const std::string key = call == kListCall ? "list" : "saveandlist";
                SCOPED_TRACE(call);
                // One way for a reply to fail and the page that must be stored for it.
                struct Failure
                {
                    const char* name;
                    const TestHttpResponse* reply;
                    std::string stored;
                };
                for (const Failure& failure : {Failure{"abrupt close", &cut, failed},
                                               Failure{"stall past the idle timeout", &stall, failed},
                                               Failure{"nesting past the cap", &deep,
                                                       "success=false code=-1 total=0 scores=null"}})
                {
                    SCOPED_TRACE(failure.name);
                    // Each failure stores much the same text. Without the clearing, the wait below
                    // would be satisfied by the page of the failure before.
                    bench.Call("ServiceApiChecks", "ClearStored");
                    service.Reply(*failure.reply);
                    // Called directly and not through CallOnce, because what matters here is the
                    // stored result and not the request.
                    bench.Call("ServiceApiChecks", "Call", {GameBench::String(call)});
                    EXPECT_TRUE(bench.RunFramesUntil([&] { return Page(bench, key.c_str()) != "none"; }));
                    EXPECT_EQ(Page(bench, key.c_str()), failure.stored);
                }
                bench.Call("ServiceApiChecks", "ClearStored");
                // Points the client at the closed address. The mock never sees this request, so
                // only the stored page can show that it has ended.
                bench.Call("ServiceApiChecks", "UseApiAddress", {GameBench::String(closedPrefix + "demo/request")});
                bench.Call("ServiceApiChecks", "Call", {GameBench::String(call)});
                EXPECT_TRUE(bench.RunFramesUntil([&] { return Page(bench, key.c_str()) != "none"; }));
                EXPECT_EQ(Page(bench, key.c_str()), failed);
                // The next round of the loop needs the mock's address again for its own three
                // replies.
                bench.Call("ServiceApiChecks", "RestoreAddresses");
            }
            // Lets the replies held by the gate go now that both routines have given up on them.
            service.ReleaseGate();
            bench.Log().TakeLines();

            // Unreadable pages store nothing: the page before stays, and one
            // line says why, quoting outside text cut and cleaned.
            struct Row
            {
                const char* name;
                const char* call;
                std::string data;
                // A part of the line that must be logged. Null for the long date, where the length
                // of the quoted text is checked in its place.
                const char* logged;
            };
            // A score that is right in every member but left without its braces, so a row can add
            // one faulty member and be sure that this member is the cause.
            const std::string entry = "\"name\":\"N\",\"points\":1,\"date\":\"2026-01-02\",\"rdate\":\"r\",\"rank\":1";
            // Longer than the 1024 characters the log line may quote, so the cut must show.
            const std::string longDate(3000, 'z');
            // Each row spoils one thing. The null flag is tried with save-and-list, the routine
            // that reads it. The line breaks in the custom key and in the date are JSON escapes,
            // so the reader sees real ones, and the log must show a question mark for each: a?b
            // and not?a date.
            const std::vector<Row> rows = {
                {"no scores member", kListCall, "{\"total\":1}", "Member scores is missing or not an array."},
                {"scores not an array", kListCall, "{\"total\":1,\"scores\":{}}", "Member scores is missing"},
                {"no total", kListCall, "{\"scores\":[]}", "Member total is missing or not a number."},
                {"points as a string", kListCall,
                 "{\"total\":1,\"scores\":[{\"name\":\"N\",\"points\":\"5\",\"date\":\"2026-01-02\",\"rdate\":\"r\","
                 "\"rank\":1}]}",
                 "Member points is missing or not a number."},
                {"total as a string", kListCall, "{\"total\":\"1\",\"scores\":[]}", "Member total is missing"},
                {"null submitted", kSaveAndListCall, "{\"total\":1,\"scores\":[{" + entry + ",\"submitted\":null}]}",
                 "Member submitted is null."},
                {"custom value not a text", kListCall,
                 "{\"total\":1,\"scores\":[{" + entry + ",\"fields\":{\"a\\nb\":5}}]}",
                 "Member fields.a?b is missing or not a text."},
                {"unparsable date", kSaveAndListCall,
                 "{\"total\":1,\"scores\":[{\"name\":\"N\",\"points\":1,\"date\":\"not\\na date\",\"rdate\":\"r\","
                 "\"rank\":1}]}",
                 "Unreadable date: not?a date"},
                {"long unparsable date", kListCall,
                 "{\"total\":1,\"scores\":[{\"name\":\"N\",\"points\":1,\"date\":\"" + longDate +
                     "\",\"rdate\":\"r\",\"rank\":1}]}",
                 nullptr},
            };
            // Gives both keys a good page first, the one every row below must find unchanged.
            for (const char* call : {kListCall, kSaveAndListCall})
            {
                const char* key = call == kListCall ? "list" : "saveandlist";
                service.ReplyBody(ListReply(kFullPage));
                CallOnce(bench, service, call);
                EXPECT_TRUE(bench.RunFramesUntil([&] { return Page(bench, key) != "none"; }));
            }
            // Clears the log, because the wait below takes any line at all as the sign that its
            // reply has been read.
            bench.Log().TakeLines();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                const char* key = row.call == kListCall ? "list" : "saveandlist";
                service.ReplyBody(ListReply(row.data));
                CallOnce(bench, service, row.call);
                std::vector<std::string> lines;
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&]
                    {
                        // Nothing is stored for these replies, so the log line is the only sign
                        // that one was handled. Taking lines removes them from the log, so they
                        // are gathered here for the checks after the wait.
                        for (const std::string& line : bench.Log().TakeLines())
                            lines.push_back(line);
                        return !lines.empty();
                    }));
                // Ends the test unless there is exactly one line, since everything below reads the
                // first.
                ASSERT_EQ(lines.size(), 1U);
                EXPECT_NE(lines[0].find("nothing is stored"), std::string::npos) << lines[0];
                if (row.logged != nullptr)
                {
                    EXPECT_NE(lines[0].find(row.logged), std::string::npos) << lines[0];
                }
                else
                {
                    // A run of 1024 letters is found and one of 1025 is not, so the quoted text is
                    // cut at exactly 1024 characters.
                    EXPECT_NE(lines[0].find(std::string(1024, 'z')), std::string::npos);
                    EXPECT_EQ(lines[0].find(std::string(1025, 'z')), std::string::npos);
                }
                // The page from before the loop is still there in full, with the flag set only
                // under save-and-list's key.
                EXPECT_EQ(Page(bench, key), FullPageStored(row.call == kSaveAndListCall));
            }
        },
        ServiceBenchOptions());
}
