// The game-services client's data-store and player-level routines in the
// bench, against the mock service: every request's parameters in order as
// the mock decodes them, replies read into records and levels (the saved
// record updated in place), unreadable replies storing nothing with one log
// line, failed requests stored as they came, out-of-range ratings refused
// without a request, and no record's password in the log.
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ServiceBenchSteps.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MockGameService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// The password that the full record carries. Log checks search for this exact text, so it has to
// match the pw-7Zq in the expected parameters and in the replies below.
const char kPassword[] = "pw-7Zq";

// Wraps data in a success envelope. The text is inserted as raw JSON without quoting, so callers
// pass a complete object or array, such as {"id":"r2"} or [].
std::string Reply(const std::string& data) { return "{\"status\":1,\"errorcode\":0,\"data\":" + data + "}"; }

// The payload's items between the timestamp and the three signatures,
// joined with "&".
std::string StoreParameters(const ServiceCall& call)
{
    // Drops the first two items and the last three. With nine items, indexes 2 to 5 are joined.
    // The bound is written index + 3 < size because size - 3 would wrap around for an unsigned
    // size below three; a short list gives an empty string instead.
    std::string joined;
    for (size_t index = 2; index + 3 < call.items.size(); ++index)
        joined += (index > 2 ? "&" : "") + call.items[index];
    return joined;
}

// Recomputes a signature the way the client is expected to: drop the last signaturesAfter items,
// sort the rest, join them with "&", append the code and take the MD5. The call needs at least
// signaturesAfter items, or the end iterator would move before the beginning.
std::string StoreSignature(const ServiceCall& call, const std::string& code, long signaturesAfter)
{
    std::vector<std::string> items(call.items.begin(), call.items.end() - signaturesAfter);
    // The signature covers the items in sorted order, while StoreParameters checks the order they
    // were sent in. Sorting a copy leaves the call's own order intact for that check.
    std::sort(items.begin(), items.end());
    std::string joined;
    for (size_t index = 0; index < items.size(); ++index)
        joined += (index > 0 ? "&" : "") + items[index];
    return ServiceMd5Hex(joined + code);
}

// The text form of the response held for an api and key. Tests compare it whole or watch it for a
// change; it reads "none" after ClearStored until a response arrives.
std::string StoredText(GameBench& bench, const char* api, const char* key)
{
    return bench.Text("ServiceStoreChecks", "Stored", {GameBench::String(api), GameBench::String(key)});
}

// Calls the operation, waits for the mock to receive one more request and
// for a response to be stored under the key; that request.
ServiceCall CallStoreOnce(GameBench& bench, MockGameService& service, const std::string& operation)
{
    // The count is taken before the operation starts, so requests from earlier rows are not
    // mistaken for this one.
    const size_t before = service.Calls().size();
    bench.Call("ServiceStoreChecks", "Call", {GameBench::String(operation)});
    EXPECT_TRUE(bench.RunFramesUntil([&] { return service.Calls().size() == before + 1; })) << operation;
    // The request has arrived at this point, but its reply may still be on the way. These frames
    // give it a head start; callers that depend on the stored response poll for it themselves.
    bench.StepFrames(3);
    const std::vector<ServiceCall> calls = service.Calls();
    // A failed wait above does not stop the function, so the list may be empty here. A default
    // call is returned then, and the caller's check of decoded reports it.
    return calls.empty() ? ServiceCall{} : calls.back();
}

// Calls the operation and runs frames until its reply has been handled (a
// new response under the key or a log line); the log lines.
std::vector<std::string> CallAndAwait(GameBench& bench, MockGameService& service, const std::string& operation,
                                      const char* api, const char* key)
{
    // Completion is recognised by a change from this text. A reply that logs nothing and stores
    // exactly the same text as before would not be noticed and the wait would fail, so consecutive
    // successful rows under one key need different results.
    const std::string before = StoredText(bench, api, key);
    CallStoreOnce(bench, service, operation);
    std::vector<std::string> lines;
    EXPECT_TRUE(bench.RunFramesUntil(
        [&]
        {
            // The condition runs repeatedly and takes the log's lines on each pass, so they are
            // collected in the outer vector and not lost between polls.
            for (const std::string& line : bench.Log().TakeLines())
                lines.push_back(line);
            return !lines.empty() || StoredText(bench, api, key) != before;
        }));
    // Two more frames catch lines logged just after the wait ended. Without them a second line
    // could escape the callers that expect exactly one, or none.
    bench.StepFrames(2);
    for (const std::string& line : bench.Log().TakeLines())
        lines.push_back(line);
    return lines;
}

void ExpectNoPassword(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}
} // namespace

TEST(ServiceStoreTest, EveryRequestSendsItsParametersInOrderUnderItsCodesAndStoresUnderItsKey)
{
    // The body is a lambda without captures, so everything it uses is built inside it. A failing
    // ASSERT returns from the lambda and skips the remaining rows, while a failing EXPECT lets
    // them run.
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // The section and action codes named in the rows must be in use before the first call,
            // because the expected signatures are computed from them.
            bench.Call("ServiceStoreChecks", "UseCodes");
            const std::string full = "classname=Save&id=r1&password=pw-7Zq&dataslot=2&dataname=Ann%20Lee"
                                     "&pointer1fieldname=team&pointer1classname=Team&pointer1id=t9"
                                     "&pointer0fieldname=owner&pointer0classname=Player&pointer0id=p1";
            // Starts with "&" because it is appended directly after the order parameter, and has
            // no class name because the find rows begin with their own.
            const std::string queryValues = "&datalvl=3&datawho=Bo%20Li&pointer1fieldname=team&pointer1classname=Team"
                                            "&pointer1id=t9&pointer0fieldname=owner&pointer0classname=Player"
                                            "&pointer0id=p1";
            // Ends at "customcount=" so that each row adds its own count and pairs: "0" for none,
            // or "2&ckey0=a&cvalue0=1&ckey1=b&cvalue1=x%20y" for two.
            const std::string level = "data=d1&extratext1=e1&extratext2=e2&pageaddress=http%3A%2F%2Forvex.example"
                                      "%2Fgame&name=Lv%201&enabled=y&customcount=";
            struct Row
            {
                std::string operation;
                const char* api;
                const char* section;
                const char* action;
                std::string parameters;
                const char* key;
            };
            // Operations are fields separated by "|". For LevelList they are mode, page, page
            // size, two flags, filters and two dates: "t|f" gives data=y and flag2=n, "f|t" the
            // reverse, and omitted flags give n for both. The filter text "team=red,age=9 10"
            // becomes ckey0=team, cvalue0=red, ckey1=age, cvalue1=9%2010.
            const std::vector<Row> rows = {
                {"Save|plain", "store", "store-section", "store-save", "classname=Save&id=&password=", "save"},
                {"Save|full", "store", "store-section", "store-save", full, "save"},
                {"Delete|plain", "store", "store-section", "store-delete", "classname=Save&id=&password=", "delete"},
                {"Delete|full", "store", "store-section", "store-delete", full, "delete"},
                {"Load|r 1|Save", "store", "store-section", "store-load", "classname=Save&id=r%201&password=", "load"},
                // Pointer 1's fields before pointer 0's; the default order
                // for none and for an empty one; the default limit.
                {"Find||full", "store", "store-section", "store-find",
                 "classname=Save&limit=10&order=date_desc" + queryValues, "find"},
                {"Find|null|plain", "store", "store-section", "store-find", "classname=Save&limit=10&order=date_desc",
                 "find"},
                {"Find|points asc|full|25", "store", "store-section", "store-find",
                 "classname=Save&limit=25&order=points%20asc" + queryValues, "find"},
                {"LevelSave|none", "levels", "levels-section", "levels-save", level + "0", "save"},
                {"LevelSave|two", "levels", "levels-section", "levels-save",
                 level + "2&ckey0=a&cvalue0=1&ckey1=b&cvalue1=x%20y", "save"},
                {"LevelLoad|L 7", "levels", "levels-section", "levels-load", "levelid=L%207", "load"},
                // Flag 2 under its field, flag 1 under the data field; the
                // default range gives the earliest and latest dates; the
                // filter-count field carries its fixed text.
                {"LevelList|top|2|20", "levels", "levels-section", "levels-list",
                 "mode=top&page=2&perpage=20&flag2=n&data=n&datemin=0001-01-01&datemax=9999-12-31&filters=0", "list"},
                {"LevelList|top|1|10|t|f", "levels", "levels-section", "levels-list",
                 "mode=top&page=1&perpage=10&flag2=n&data=y&datemin=0001-01-01&datemax=9999-12-31&filters=0", "list"},
                {"LevelList|new|3|5|f|t|team=red,age=9 10|2026-01-02|2026-12-31", "levels", "levels-section",
                 "levels-list",
                 "mode=new&page=3&perpage=5&flag2=y&data=n&datemin=2026-01-02&datemax=2026-12-31&ckey0=team"
                 "&cvalue0=red&ckey1=age&cvalue1=9%2010&filters=0",
                 "list"},
                {"LevelList|new|3|5|t|t||2026-01-02|2026-01-02", "levels", "levels-section", "levels-list",
                 "mode=new&page=3&perpage=5&flag2=y&data=y&datemin=2026-01-02&datemax=2026-01-02&filters=0", "list"},
                {"Rate|L7|1", "levels", "levels-section", "levels-rate", "levelid=L7&rating=1", "rate"},
                {"Rate|L7|10", "levels", "levels-section", "levels-rate", "levelid=L7&rating=10", "rate"},
            };
            for (const Row& row : rows)
            {
                // Names the failing row by its operation, since all rows share the same
                // expectations.
                SCOPED_TRACE(row.operation);
                // A failed reply carrying the row's code: stored as it came.
                const std::string code = std::to_string(100 + (&row - rows.data()));
                service.ReplyBody("{\"status\":2,\"errorcode\":" + code + ",\"data\":{}}");
                // The reply is queued before the call, so the mock already has this row's code
                // when the request comes in.
                const ServiceCall call = CallStoreOnce(bench, service, row.operation);
                // Has to stop the test on failure: StoreSignature steps back from the end of the
                // items and would be invalid on an undecoded, empty call.
                ASSERT_TRUE(call.decoded);
                EXPECT_EQ(StoreParameters(call), row.parameters);
                // The three signatures come last. The section signature is computed without any of
                // them, so three items are dropped. The action signature also covers the section
                // signature, so only two are dropped. Swapping the counts breaks both checks.
                EXPECT_EQ(call.sectionSignature, StoreSignature(call, row.section, 3));
                EXPECT_EQ(call.actionSignature, StoreSignature(call, row.action, 2));
                // Several rows share a key, so the row's own code shows that this reply has
                // arrived: the first row waits for 100, the second for 101. rfind with position 0
                // tests for a prefix, and the space after the code keeps a longer number from
                // matching.
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&] { return StoredText(bench, row.api, row.key).rfind("failed code=" + code + " ", 0) == 0; }))
                    << StoredText(bench, row.api, row.key);
            }
            // The last save under the store api was the second row, hence 101. The later LevelSave
            // rows use the same key under the levels api and leave this response alone.
            EXPECT_EQ(StoredText(bench, "store", "save"), "failed code=101 total=0\nlevels=null");
            // A failed save leaves the record as it was.
            EXPECT_EQ(bench.Text("ServiceStoreChecks", "Saved"),
                      "r1|Save|pw-7Zq|d1=2020-01-01 00:00:00|d2=2020-02-02 00:00:00|{name=Ann Lee,slot=2}|"
                      "owner>Player:p1 team>Team:t9 same=no");

            // Ratings outside 1 to 10: error 401 at once, no request.
            for (const char* rating : {"0", "11"})
            {
                SCOPED_TRACE(rating);
                // Clears the earlier rating response, so the 401 read below must come from this
                // call.
                bench.Call("ServiceStoreChecks", "ClearStored");
                const size_t before = service.Calls().size();
                bench.Call("ServiceStoreChecks", "Call", {GameBench::String(std::string("Rate|L7|") + rating)});
                // Time for a request to show up if one were sent; the unchanged count is then
                // meaningful. The rows above cover the accepted limits 1 and 10, and these two
                // values lie just outside them.
                bench.StepFrames(5);
                EXPECT_EQ(service.Calls().size(), before);
                EXPECT_EQ(StoredText(bench, "levels", "rate"), "failed code=401 total=0\nlevels=null");
            }
            ExpectNoPassword(bench.Log().TakeLines());
        },
        ServiceBenchOptions());
}

namespace
{
// A reply row: the operation, its reply data, what is stored under the key
// afterwards (for rows that stop: the response stored before stays) and, for
// rows that stop, a part of the one log line.
struct ReadRow
{
    // Shown in the trace when the row fails.
    const char* name;
    const char* operation;
    std::string data;
    // Left empty in rows that stop, where it is not compared; RunReadRows compares with the text
    // read before the call instead.
    std::string stored;
    // Null marks a row whose reply is read successfully; this pointer alone decides which set of
    // checks runs.
    const char* logged;
};

// Runs the rows in order against one api and key. Each row starts from the response the previous
// one left, so lists begin with successful rows: the failing rows then have a real response that
// must survive.
void RunReadRows(GameBench& bench, MockGameService& service, const char* api, const char* key,
                 const std::vector<ReadRow>& rows)
{
    for (const ReadRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string before = StoredText(bench, api, key);
        service.ReplyBody(Reply(row.data));
        const std::vector<std::string> lines = CallAndAwait(bench, service, row.operation, api, key);
        // Checked before the branch, so it covers successful and stopped rows alike.
        ExpectNoPassword(lines);
        if (row.logged == nullptr)
        {
            // The streamed lines.front() is evaluated only when the expectation fails, which means
            // there is at least one line.
            EXPECT_TRUE(lines.empty()) << lines.front();
            EXPECT_EQ(StoredText(bench, api, key), row.stored);
            continue;
        }
        // ASSERT protects the lines[0] accesses below. It returns from this function only, so the
        // remaining rows are skipped but the calling test goes on.
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_NE(lines[0].find("nothing is stored"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(row.logged), std::string::npos) << lines[0];
        EXPECT_EQ(StoredText(bench, api, key), before);
    }
}
} // namespace

TEST(ServiceStoreTest, DataStoreRepliesBecomeRecordsAndTheSavedRecordIsUpdatedInPlace)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // The first-date member fills serverDate2, the second serverDate1.
            const std::string dates = "\"created\":\"2026-01-02 03:04:05\",\"updated\":\"12/16/2026 17:30:00\"";
            // Both formats are normalised to one form, and 12/16/2026 is read month first. The
            // updated date appears as d1 and the created date as d2.
            const std::string readDates = "|d1=2026-12-16 17:30:00|d2=2026-01-02 03:04:05|";
            service.ReplyBody(Reply("{\"id\":\"r2\"," + dates + ",\"password\":\"ignored\"}"));
            EXPECT_TRUE(CallAndAwait(bench, service, "Save|full", "store", "save").empty());
            // The id changes from r1 to r2 and both dates are replaced, while the password stays
            // pw-7Zq although the reply has one of its own. Values and pointers, absent from the
            // reply, are kept.
            EXPECT_EQ(bench.Text("ServiceStoreChecks", "Saved"),
                      "r2|Save|pw-7Zq" + readDates + "{name=Ann Lee,slot=2}|owner>Player:p1 team>Team:t9 same=yes");
            // A save reply that cannot be read changes nothing.
            service.ReplyBody(Reply("{\"id\":\"r3\",\"created\":\"2026-01-02\"}"));
            // The reply has a valid id and created date but no updated date. The id must still
            // read r1 below, so the record may not be changed until the whole reply has been read.
            // The 2020 dates also show that Save|full starts from a fresh record, not the one
            // updated above.
            EXPECT_EQ(CallAndAwait(bench, service, "Save|full", "store", "save").size(), 1U);
            EXPECT_EQ(bench.Text("ServiceStoreChecks", "Saved"),
                      "r1|Save|pw-7Zq|d1=2020-01-01 00:00:00|d2=2020-02-02 00:00:00|{name=Ann Lee,slot=2}|"
                      "owner>Player:p1 team>Team:t9 same=no");

            // Pointers arrive as id then class, ["p1","Player"], and are printed as
            // owner>Player:p1. The third element of team is ignored. The values cover a text, a
            // fraction, a boolean and a null, and are printed sorted by name.
            const std::string every = "{\"id\":\"r1\",\"classname\":\"Save\",\"password\":\"pw-7Zq\"," + dates +
                                      ",\"values\":{\"slot\":\"2\",\"n\":2.5,\"f\":true,\"z\":null},"
                                      "\"pointers\":{\"owner\":[\"p1\",\"Player\"],\"team\":[\"t9\",\"Team\",\"x\"]}}";
            const std::string everyRead = "r1|Save|pw-7Zq" + readDates + "{f=True,n=2.5,slot=2,z=null}|";
            // Dates are required, while id, class name, password, values and pointers may be
            // missing and read as null or empty. The stopped rows include the password so that a
            // log line quoting the reply would be caught. The date "soon" followed by a line break
            // is logged as "soon?", which keeps the message on one line.
            const std::vector<ReadRow> loads = {
                {"every member", "Load|r1|Save", every,
                 "ok code=0 total=0\nobject " + everyRead + "owner>Player:p1 team>Team:t9\nlevels=null", nullptr},
                {"no values, no pointers, no texts", "Load|r1|Save", "{" + dates + "}",
                 "ok code=0 total=0\nobject null|null|null" + readDates + "{}|\nlevels=null", nullptr},
                {"missing date", "Load|r1|Save", "{\"id\":\"r1\",\"password\":\"pw-7Zq\",\"created\":\"2026-01-02\"}",
                 "", "Member updated is missing or not a text."},
                {"date as a number", "Load|r1|Save",
                 "{\"password\":\"pw-7Zq\",\"created\":20260102,\"updated\":\"2026-01-02\"}", "",
                 "Member created is missing or not a text."},
                {"unparsable date", "Load|r1|Save",
                 "{\"password\":\"pw-7Zq\",\"created\":\"soon\\n\",\"updated\":\"2026-01-02\"}", "",
                 "Unreadable date in created: soon?"},
                {"pointer of one element", "Load|r1|Save",
                 "{\"password\":\"pw-7Zq\"," + dates + ",\"pointers\":{\"owner\":[\"p1\"]}}", "",
                 "Member pointers.owner is missing or not an array of two."},
            };
            RunReadRows(bench, service, "store", "load", loads);

            // An empty array is a success with objects=0. One bad element rejects the whole reply:
            // in the third row the first record is readable, yet the earlier response stays.
            const std::vector<ReadRow> finds = {
                {"two records in order", "Find||plain", "[" + every + ",{" + dates + ",\"id\":\"r0\"}]",
                 "ok code=0 total=0\nobjects=2\nobject " + everyRead + "owner>Player:p1 team>Team:t9\nobject r0|null|null" +
                     readDates + "{}|\nlevels=null",
                 nullptr},
                {"none", "Find||plain", "[]", "ok code=0 total=0\nobjects=0\nlevels=null", nullptr},
                {"an element not an object", "Find||plain", "[" + every + ",3]", "", "is not an object"},
                {"an object in place of the array", "Find||plain", every, "", "holds no array"},
            };
            RunReadRows(bench, service, "store", "find", finds);
        },
        ServiceBenchOptions());
}

TEST(ServiceStoreTest, LevelRepliesBecomeLevels)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            StartServiceClient(bench, service);
            // Leaves out votes, so rows can add it correctly, add it as a string or omit it. In
            // the expected text extratext2, name and rdate are unescaped, playerid keeps its %20,
            // and extratext1 is not taken over, which leaves an empty field.
            const std::string members = "\"levelid\":\"L1\",\"playerid\":\"P%209\",\"extratext1\":\"never\","
                                        "\"extratext2\":\"e%202\",\"name\":\"My%20Level\",\"plays\":4,\"rating\":4.25,"
                                        "\"score\":5,\"date\":\"2026-01-02 03:04:05\",\"rdate\":\"2%20days\"";
            const std::string every = "{" + members + ",\"votes\":3,\"data\":\"a%20b\",\"fields\":{\"k%20x\":\"v%2Bw\"}}";
            // The data text and the custom field's name stay escaped, while the field's value is
            // decoded: "v%2Bw" becomes v+w. The three numbers are votes, plays and score in that
            // order.
            const std::string everyRead =
                "L1|P%209||e 2|My Level|a%20b|2 days|{k%20x=v+w}|3,4,5|4.25|2026-01-02 03:04:05";
            // Integers outside the 32-bit range are clamped and fractions are cut toward zero: 3e9
            // becomes 2147483647, -3e9 becomes -2147483648 and -2.9 becomes -2. The rating keeps
            // its fraction.
            const std::string levelBeyond =
                "{\"levelid\":\"L2\",\"name\":\"N\",\"votes\":3e9,\"plays\":-3e9,\"score\":-2.9,\"rating\":-0.5,"
                "\"date\":\"12/16/2026 17:30:00\",\"rdate\":\"r\"}";
            const std::string beyondRead =
                "L2|null||null|N|null|r|{}|2147483647,-2147483648,-2|-0.5|2026-12-16 17:30:00";
            // The unparsable date row supplies all four numbers, so the date is the one thing left
            // to reject.
            const std::vector<ReadRow> rows = {
                {"every member", "LevelLoad|L1", every, "ok code=0 total=0\nlevels=1\nlevel " + everyRead, nullptr},
                {"no data member; integers beyond the range and fractional", "LevelLoad|L2", levelBeyond,
                 "ok code=0 total=0\nlevels=1\nlevel " + beyondRead, nullptr},
                {"a number member that is a string", "LevelLoad|L1", "{" + members + ",\"votes\":\"3\"}", "",
                 "Member votes is missing or not a number."},
                {"a missing number member", "LevelLoad|L1", "{" + members + "}", "",
                 "Member votes is missing or not a number."},
                {"an unparsable date", "LevelLoad|L1",
                 "{\"votes\":1,\"plays\":1,\"score\":1,\"rating\":1,\"date\":\"someday\"}", "",
                 "Unreadable date in date: someday"},
                {"a custom value not a text", "LevelLoad|L1", "{" + members + ",\"votes\":3,\"fields\":{\"k\":1}}", "",
                 "Member fields.k is missing or not a text."},
            };
            RunReadRows(bench, service, "levels", "load", rows);

            // The total comes from numlevels and not from the length of the page: 5e9 is clamped
            // to 2147483647 while two levels are listed. An empty page gives levels=0, as opposed
            // to the levels=null of a response without a list.
            const std::vector<ReadRow> lists = {
                {"two levels, the total beyond the range", "LevelList|top|1|10",
                 "{\"numlevels\":5e9,\"levels\":[" + every + "," + levelBeyond + "]}",
                 "ok code=0 total=2147483647\nlevels=2\nlevel " + everyRead + "\nlevel " + beyondRead, nullptr},
                {"an empty page", "LevelList|top|1|10", "{\"numlevels\":0,\"levels\":[]}",
                 "ok code=0 total=0\nlevels=0", nullptr},
                {"a total that is a string", "LevelList|top|1|10", "{\"numlevels\":\"5\",\"levels\":[]}", "",
                 "Member numlevels is missing or not a number."},
                {"no levels member", "LevelList|top|1|10", "{\"numlevels\":1}", "",
                 "Member levels is missing or not an array."},
            };
            RunReadRows(bench, service, "levels", "list", lists);

            // A save reply's named values, unescaped.
            service.ReplyBody(Reply("{\"levelid\":\"L%201\",\"ok\":\"y\"}"));
            EXPECT_TRUE(CallAndAwait(bench, service, "LevelSave|two", "levels", "save").empty());
            // The levelid of a save reply is kept among the named values and makes no level, so
            // levels stays null.
            EXPECT_EQ(StoredText(bench, "levels", "save"), "ok code=0 total=0\nlevels=null\nvalues {levelid=L 1,ok=y}");
        },
        ServiceBenchOptions());
}

TEST(ServiceStoreTest, FailedRequestsAreStoredAsTheyCameAndLeaveTheSavedRecordUnchanged)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MockGameService service("/demo/");
            const std::string closedPrefix = ClosedLoopbackPrefix();
            StartServiceClient(bench, service);
            // Shortens the wait for the stalled replies below, which occur once per operation.
            UseShortIdleTimeout();

            TestHttpResponse cut;
            // The connection closes after 20 of the 200 bytes, so the body is incomplete.
            cut.body = std::string(200, 'x');
            cut.closeAfterBytes = 20;
            TestHttpResponse stall;
            // A readable save reply with a new id. If it were accepted in spite of the stall, the
            // saved record would show r9.
            stall.body = Reply("{\"id\":\"r9\",\"created\":\"2026-01-02\",\"updated\":\"2026-01-02\"}");
            // Holds the reply back before its first piece until ReleaseGate is called at the end
            // of the test.
            stall.gateBeforePiece = 0;
            int depth = 513;
            TestHttpResponse deep;
            // This reply arrives in full and fails when it is read, which is why its code is -1
            // and not the 1 of the connection failures.
            deep.body = bench.Text("ServiceRequestChecks", "NestedReply", {&depth});
            const std::string unchanged = "r1|Save|pw-7Zq|d1=2020-01-01 00:00:00|d2=2020-02-02 00:00:00|"
                                          "{name=Ann Lee,slot=2}|owner>Player:p1 team>Team:t9 same=no";
            struct Operation
            {
                const char* call;
                const char* api;
                const char* key;
            };
            for (const Operation& operation : {Operation{"Save|full", "store", "save"},
                                               Operation{"Find||full", "store", "find"},
                                               Operation{"Load|r1|Save", "store", "load"},
                                               Operation{"LevelLoad|L1", "levels", "load"},
                                               Operation{"LevelList|top|1|10", "levels", "list"}})
            {
                SCOPED_TRACE(operation.call);
                struct Failure
                {
                    const char* name;
                    // Points at one of the replies above, or is null for the case where the mock
                    // is not reached at all.
                    const TestHttpResponse* reply;
                    const char* stored;
                };
                for (const Failure& failure :
                     {Failure{"abrupt close", &cut, "failed code=1 total=0\nlevels=null"},
                      Failure{"stall past the idle timeout", &stall, "failed code=1 total=0\nlevels=null"},
                      Failure{"nesting past the cap", &deep, "failed code=-1 total=0\nlevels=null"},
                      Failure{"refused port", nullptr, "failed code=1 total=0\nlevels=null"}})
                {
                    SCOPED_TRACE(failure.name);
                    // Needed for the wait below: consecutive failures store the same text, "failed
                    // code=1 total=0", so a change can only be seen by starting from "none".
                    bench.Call("ServiceStoreChecks", "ClearStored");
                    if (failure.reply != nullptr)
                        service.Reply(*failure.reply);
                    else
                        bench.Call("ServiceApiChecks", "UseApiAddress",
                                   {GameBench::String(closedPrefix + "demo/request")});
                    // Called directly and not through CallStoreOnce, which waits for the mock to
                    // receive a request; with the refused port none arrives.
                    bench.Call("ServiceStoreChecks", "Call", {GameBench::String(operation.call)});
                    EXPECT_TRUE(bench.RunFramesUntil([&] { return StoredText(bench, operation.api, operation.key) != "none"; }));
                    EXPECT_EQ(StoredText(bench, operation.api, operation.key), failure.stored);
                    // Converting to std::string compares the characters; two const char pointers
                    // would be compared by address.
                    if (operation.call == std::string("Save|full"))
                    {
                        EXPECT_EQ(bench.Text("ServiceStoreChecks", "Saved"), unchanged);
                    }
                    // Undoes the switch to the closed port, so the next operation reaches the mock
                    // again. It runs after the other failures too.
                    bench.Call("ServiceApiChecks", "RestoreAddresses");
                }
            }
            // Lets the held replies go before the mock leaves scope.
            service.ReleaseGate();
            ExpectNoPassword(bench.Log().TakeLines());
        },
        ServiceBenchOptions());
}
