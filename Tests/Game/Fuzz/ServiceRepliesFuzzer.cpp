// Feeds text to the steps of the game-services client that read a service
// reply: JsonCodec.Decode, the reply's reading of the tree it gives
// (ServiceRequest.ReadReplyTree, which must give a response, with data only
// on a success, then the reply steps of the routines on it), Encode of the tree and Decode of that text. No managed exception may come out of them and the process
// must not end (a reader that recursed without a limit would overflow the stack on deep nesting, which no handler can
// catch). A decode's outcome must agree with its result: a tree only from a successful decode, an error index inside
// the text and a snippet of at most 21 characters otherwise. One runtime per process, over the game bench's data
// folder.
//
// The same text is also read whole as a reply (ServiceRequest.ReadReply): an
// unreadable one must say what was wrong in one of its fixed sentences (at
// most a character index filled in, never a piece of the reply), agreeing
// with the decode and the tree's reading; and as a settings file
// (ServiceSettings.ReadText), whose request bounds must come out positive
// (the reply bound a whole count of bytes) with at most two log lines.
//
// The first byte says how the rest becomes text: an even byte takes each
// byte as one character (so texts can be written as they read), an odd one
// takes pairs of bytes as UTF-16 code units (lone surrogates included).
//
// libFuzzer's coverage sees native code only, not the managed code the
// runtime compiles, so what the steps gave (the kind and size of each tree,
// the outcome, the error index, the text lengths) is reported to it as extra
// counters: inputs that make the codec answer differently are kept.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// Cleared by libFuzzer before each input; a non-zero counter is a feature.
extern "C"
{
    __attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t gServiceReplyFeatures[1024];
}

namespace
{
MonoMethod* gDecode = nullptr;
MonoMethod* gEncode = nullptr;
MonoMethod* gLastDecodeSuccessful = nullptr;
MonoMethod* gGetLastErrorIndex = nullptr;
MonoMethod* gGetLastErrorSnippet = nullptr;
MonoMethod* gReadReplyTree = nullptr;
MonoMethod* gReadNamedValues = nullptr;
MonoMethod* gReadScoreList = nullptr;
MonoClassField* gScoreListField = nullptr;
// The data-store and player-level reply steps, each with the response field
// it fills.
struct RecordStep
{
    const char* className;
    const char* method;
    const char* field;
    MonoMethod* step;
    MonoClassField* filled;
};
RecordStep gRecordSteps[] = {{"DataStoreApi", "ReadObjectReply", "dataObject", nullptr, nullptr},
                             {"DataStoreApi", "ReadObjectListReply", "dataObjectList", nullptr, nullptr},
                             {"PlayerLevelApi", "ReadLevelReply", "levelList", nullptr, nullptr},
                             {"PlayerLevelApi", "ReadLevelListReply", "levelList", nullptr, nullptr}};
MonoClassField* gValuesField = nullptr;
MonoMethod* gValuesCount = nullptr;
MonoClassField* gSuccessField = nullptr;
MonoClassField* gErrorCodeField = nullptr;
MonoClassField* gObjectField = nullptr;
MonoClassField* gArrayField = nullptr;
// The tree's kinds, in the order of TreeKind; a Hashtable's and an
// ArrayList's count.
MonoClass* gTreeClasses[5] = {};
MonoMethod* gTableCount = nullptr;
MonoMethod* gListCount = nullptr;
MonoMethod* gReadReply = nullptr;
MonoClassField* gMessageField = nullptr;
MonoMethod* gReadSettingsText = nullptr;
MonoClassField* gMaxReplyBytesField = nullptr;
MonoClassField* gRequestTimeoutField = nullptr;
// Log entries since the step that counts them cleared the count.
int gLogLines = 0;

void CountLogLine(const char*, const char*, LogType)
{
    ++gLogLines;
}

MonoMethod* ReplyMethod(MonoClass* klass, const char* name, int parameters)
{
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (method == nullptr)
        std::fprintf(stderr, "missing method %s\n", name);
    return method;
}

bool SetUpServices()
{
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    InitializeObjectModelForTests();
    InstallScriptBindings();
    const std::string data = ORVEX_SERVICE_FUZZ_DATA_DIR;
    if (!StartScriptingRuntime({data + "/Managed"}, data + "/Managed"))
        return false;
    if (MakeLoadedMonoManager(data, {"OrvexEngine.dll", "OrvexScript.dll", "GameServices.dll"}) == nullptr)
        return false;
    MonoClass* codec = GetMonoManager().FindClassInAssembly("GameServices.dll", "", "JsonCodec");
    gDecode = ReplyMethod(codec, "Decode", 1);
    gEncode = ReplyMethod(codec, "Encode", 1);
    gLastDecodeSuccessful = ReplyMethod(codec, "LastDecodeSuccessful", 0);
    gGetLastErrorIndex = ReplyMethod(codec, "GetLastErrorIndex", 0);
    gGetLastErrorSnippet = ReplyMethod(codec, "GetLastErrorSnippet", 0);
    MonoClass* request = GetMonoManager().FindClassInAssembly("GameServices.dll", "", "ServiceRequest");
    gReadReplyTree = ReplyMethod(request, "ReadReplyTree", 1);
    gReadNamedValues = ReplyMethod(request, "ReadNamedValues", 1);
    gReadScoreList = ReplyMethod(request, "ReadScoreList", 2);
    gReadReply = ReplyMethod(request, "ReadReply", 1);
    MonoClass* settings = GetMonoManager().FindClassInAssembly("GameServices.dll", "", "ServiceSettings");
    gReadSettingsText = ReplyMethod(settings, "ReadText", 2);
    if (settings != nullptr)
    {
        gMaxReplyBytesField = mono_class_get_field_from_name(settings, "maxReplyBytes");
        gRequestTimeoutField = mono_class_get_field_from_name(settings, "requestTimeoutSeconds");
    }
    MonoClass* response = GetMonoManager().FindClassInAssembly("GameServices.dll", "", "ServiceResponse");
    if (response != nullptr)
    {
        gSuccessField = mono_class_get_field_from_name(response, "success");
        gErrorCodeField = mono_class_get_field_from_name(response, "errorCode");
        gObjectField = mono_class_get_field_from_name(response, "jsonObject");
        gArrayField = mono_class_get_field_from_name(response, "jsonArray");
        gValuesField = mono_class_get_field_from_name(response, "values");
        gScoreListField = mono_class_get_field_from_name(response, "scoreList");
        gMessageField = mono_class_get_field_from_name(response, "message");
        for (RecordStep& step : gRecordSteps)
        {
            step.step = ReplyMethod(GetMonoManager().FindClassInAssembly("GameServices.dll", "", step.className),
                                    step.method, 1);
            step.filled = mono_class_get_field_from_name(response, step.field);
        }
        if (gValuesField != nullptr)
            gValuesCount = ReplyMethod(mono_class_from_mono_type(mono_field_get_type(gValuesField)), "get_Count", 0);
    }
    MonoImage* corlib = mono_get_corlib();
    gTreeClasses[0] = mono_class_from_name(corlib, "System.Collections", "Hashtable");
    gTreeClasses[1] = mono_class_from_name(corlib, "System.Collections", "ArrayList");
    gTreeClasses[2] = mono_get_string_class();
    gTreeClasses[3] = mono_get_double_class();
    gTreeClasses[4] = mono_get_boolean_class();
    gTableCount = ReplyMethod(gTreeClasses[0], "get_Count", 0);
    gListCount = ReplyMethod(gTreeClasses[1], "get_Count", 0);
    for (const RecordStep& step : gRecordSteps)
    {
        if (step.step == nullptr || step.filled == nullptr)
            return false;
    }
    SetLogCallback(&CountLogLine, false);
    if (gReadReply == nullptr || gMessageField == nullptr || gReadSettingsText == nullptr ||
        gMaxReplyBytesField == nullptr || gRequestTimeoutField == nullptr)
        return false;
    return gReadReplyTree != nullptr && gReadNamedValues != nullptr && gReadScoreList != nullptr &&
           gScoreListField != nullptr && gValuesCount != nullptr && gSuccessField != nullptr && gErrorCodeField != nullptr &&
           gObjectField != nullptr && gArrayField != nullptr && gTableCount != nullptr && gListCount != nullptr &&
           gDecode != nullptr && gEncode != nullptr && gLastDecodeSuccessful != nullptr &&
           gGetLastErrorIndex != nullptr && gGetLastErrorSnippet != nullptr;
}

[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s%s\n", what, detail);
    std::abort();
}

// The method's result on the object (null for a static method; arguments as
// the runtime takes them, null for none); a managed exception fails the
// input.
MonoObject* InvokeStep(MonoMethod* method, void** arguments, const char* step, MonoObject* target = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, target, arguments, &exception);
    if (exception != nullptr)
        Fail(step, mono_class_get_name(mono_object_get_class(exception)));
    return result;
}

template <class T> T UnboxedStep(MonoMethod* method, const char* step)
{
    return *static_cast<T*>(mono_object_unbox(InvokeStep(method, nullptr, step)));
}

// 0 for 0, else 1 + the highest bit set: sizes by their order of magnitude.
size_t Magnitude(uint64_t value)
{
    size_t bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

void Feature(size_t group, size_t value)
{
    gServiceReplyFeatures[(group * 64 + value) % sizeof(gServiceReplyFeatures)] = 1;
}

// 0 for null, 1 to 5 for the kinds of gTreeClasses, 6 for any other.
size_t TreeKind(MonoObject* tree)
{
    if (tree == nullptr)
        return 0;
    MonoClass* klass = mono_object_get_class(tree);
    for (size_t kind = 0; kind < 5; ++kind)
    {
        if (klass == gTreeClasses[kind])
            return kind + 1;
    }
    return 6;
}

// The kind of the tree and, for a table or list, its order of magnitude.
void TreeFeatures(size_t group, MonoObject* tree)
{
    const size_t kind = TreeKind(tree);
    size_t count = 0;
    if (kind == 1 || kind == 2)
    {
        MonoObject* boxed = InvokeStep(kind == 1 ? gTableCount : gListCount, nullptr, "Count", tree);
        count = size_t(*static_cast<int32_t*>(mono_object_unbox(boxed)));
    }
    Feature(group, kind * 8 + std::min<size_t>(Magnitude(count), 7));
}

// Decodes the text and checks the outcome against the result. group: the
// first of the step's four feature groups.
MonoObject* DecodeStep(MonoString* text, const char* step, size_t group)
{
    void* arguments[] = {text};
    MonoObject* tree = InvokeStep(gDecode, arguments, step);
    const bool success = UnboxedStep<MonoBoolean>(gLastDecodeSuccessful, "LastDecodeSuccessful") != 0;
    const int32_t errorIndex = UnboxedStep<int32_t>(gGetLastErrorIndex, "GetLastErrorIndex");
    MonoString* snippet = reinterpret_cast<MonoString*>(InvokeStep(gGetLastErrorSnippet, nullptr, "Snippet"));
    if (tree != nullptr && !success)
        Fail(step, " gave a tree from an unsuccessful decode");
    if (success != (errorIndex == -1))
        Fail(step, " gave an outcome that disagrees with its error index");
    if (!success && (errorIndex < 0 || errorIndex > mono_string_length(text)))
        Fail(step, " gave an error index outside the text");
    if (snippet == nullptr || mono_string_length(snippet) > 21 || (success && mono_string_length(snippet) != 0))
        Fail(step, " gave a snippet of the wrong length");
    TreeFeatures(group, tree);
    Feature(group + 1, success ? 0 : 1 + Magnitude(uint64_t(errorIndex)));
    Feature(group + 2, size_t(mono_string_length(snippet)) * 2 + (success ? 0 : 1));
    Feature(group + 3, Magnitude(uint64_t(mono_string_length(text))));
    return tree;
}
// The named-values step on a successful response: it stores at most one
// value per member of the data object, none without one; whether it stopped
// and how many values it kept go to libFuzzer as features.
void NamedValuesStep(MonoObject* response, MonoObject* object)
{
    void* arguments[] = {response};
    MonoObject* read = InvokeStep(gReadNamedValues, arguments, "ReadNamedValues");
    const bool complete = *static_cast<MonoBoolean*>(mono_object_unbox(read)) != 0;
    MonoObject* values = nullptr;
    mono_field_get_value(response, gValuesField, &values);
    const int32_t count = *static_cast<int32_t*>(mono_object_unbox(InvokeStep(gValuesCount, nullptr, "Count", values)));
    int32_t members = 0;
    if (object != nullptr)
        members = *static_cast<int32_t*>(mono_object_unbox(InvokeStep(gTableCount, nullptr, "Count", object)));
    if (count > members || (object == nullptr && complete))
        Fail("ReadNamedValues", " kept more values than the reply had members");
    Feature(10, (complete ? 1 : 0) + 2 * std::min<size_t>(Magnitude(uint64_t(count)), 15));
}

// The score-list step of both list routines on a successful response: a
// page only when it read the whole reply, nothing changed when it stopped;
// whether it stopped goes to libFuzzer as a feature.
void ScoreListStep(MonoObject* response, bool readSubmitted)
{
    MonoObject* before = nullptr;
    mono_field_get_value(response, gScoreListField, &before);
    MonoBoolean submitted = readSubmitted ? 1 : 0;
    void* arguments[] = {response, &submitted};
    MonoObject* read = InvokeStep(gReadScoreList, arguments, "ReadScoreList");
    const bool complete = *static_cast<MonoBoolean*>(mono_object_unbox(read)) != 0;
    MonoObject* after = nullptr;
    mono_field_get_value(response, gScoreListField, &after);
    if (complete ? after == nullptr : after != before)
        Fail("ReadScoreList", complete ? " read a page and stored none" : " stopped and changed the page");
    Feature(11, (complete ? 1 : 0) + (readSubmitted ? 2 : 0));
}

// The record and level steps of the data-store and player-level routines on
// a successful response: each fills its field only when it read the whole
// reply and changes nothing when it stopped (its field is cleared before,
// as a new response has it); which steps stopped goes to libFuzzer as a
// feature.
void RecordSteps(MonoObject* response)
{
    size_t outcomes = 0;
    for (size_t index = 0; index < sizeof(gRecordSteps) / sizeof(gRecordSteps[0]); ++index)
    {
        const RecordStep& step = gRecordSteps[index];
        mono_field_set_value(response, step.filled, nullptr);
        void* arguments[] = {response};
        MonoObject* read = InvokeStep(step.step, arguments, step.method);
        const bool complete = *static_cast<MonoBoolean*>(mono_object_unbox(read)) != 0;
        MonoObject* after = nullptr;
        mono_field_get_value(response, step.filled, &after);
        if (complete != (after != nullptr))
            Fail(step.method, complete ? " read the reply and stored nothing" : " stopped and stored a record");
        outcomes |= size_t(complete ? 1 : 0) << index;
    }
    Feature(12, outcomes);
}

// Reads the decoded tree as a reply: a response must come, with data only
// on a success and never both kinds; its outcome (success, data kind, the
// error code's sign and magnitude) goes to libFuzzer as features. The
// response, for the reading of the whole text.
MonoObject* ReplyStep(MonoObject* tree)
{
    void* arguments[] = {tree};
    MonoObject* response = InvokeStep(gReadReplyTree, arguments, "ReadReplyTree");
    if (response == nullptr)
        Fail("ReadReplyTree", " gave no response");
    MonoBoolean success = 0;
    int32_t errorCode = 0;
    MonoObject* object = nullptr;
    MonoObject* array = nullptr;
    mono_field_get_value(response, gSuccessField, &success);
    mono_field_get_value(response, gErrorCodeField, &errorCode);
    mono_field_get_value(response, gObjectField, &object);
    mono_field_get_value(response, gArrayField, &array);
    if (success == 0 && (object != nullptr || array != nullptr))
        Fail("ReadReplyTree", " gave data without a success");
    if (object != nullptr && array != nullptr)
        Fail("ReadReplyTree", " gave an object and an array");
    const size_t codeClass = errorCode < 0 ? 7 : std::min<size_t>(Magnitude(uint64_t(errorCode)), 32) / 5;
    Feature(9, (success != 0 ? 1 : 0) + (object != nullptr ? 2 : 0) + (array != nullptr ? 4 : 0) + 8 * codeClass);
    if (success != 0)
    {
        NamedValuesStep(response, object);
        ScoreListStep(response, false);
        ScoreListStep(response, true);
        RecordSteps(response);
    }
    return response;
}

std::string Utf8Of(MonoString* text)
{
    if (text == nullptr)
        return std::string();
    char* bytes = TakeRuntimeResult(mono_string_to_utf8(text));
    std::string copy = bytes != nullptr ? bytes : "";
    mono_free(bytes);
    return copy;
}

// A response's outcome: success, error code and message (empty for none).
struct Outcome
{
    MonoBoolean success = 0;
    int32_t errorCode = 0;
    bool hasMessage = false;
    std::string message;

    bool operator==(const Outcome& other) const
    {
        return success == other.success && errorCode == other.errorCode && hasMessage == other.hasMessage &&
               message == other.message;
    }
};

Outcome OutcomeOf(MonoObject* response)
{
    Outcome outcome;
    MonoString* message = nullptr;
    mono_field_get_value(response, gSuccessField, &outcome.success);
    mono_field_get_value(response, gErrorCodeField, &outcome.errorCode);
    mono_field_get_value(response, gMessageField, &message);
    outcome.hasMessage = message != nullptr;
    outcome.message = Utf8Of(message);
    return outcome;
}

// What an unreadable reply may say: these sentences, the first with the
// decode's error index after it.
const char kNotJsonPrefix[] = "The service's reply is not valid JSON (it fails at character ";
const char* const kUnreadableTexts[] = {
    "The service's reply is not a JSON object.",
    "The service's reply has no \"status\" member.",
    "The service's reply has no \"errorcode\" member.",
    "The \"status\" member of the service's reply is not a number.",
    "The \"errorcode\" member of the service's reply is not a number.",
};

// Reads the whole text as a reply. An empty text is code 1. A text that does
// not decode is unreadable, saying where the decode failed; one that does
// gives what the tree's reading gave (treeResponse, null for no text), and
// any message it has is one of the fixed sentences: nothing of the reply is
// quoted. Which sentence goes to libFuzzer as a feature.
void ReplyTextStep(MonoString* text, bool decoded, int32_t errorIndex, MonoObject* treeResponse)
{
    void* arguments[] = {text};
    MonoObject* response = InvokeStep(gReadReply, arguments, "ReadReply");
    if (response == nullptr)
        Fail("ReadReply", " gave no response");
    const Outcome read = OutcomeOf(response);
    size_t kind = 0;
    if (mono_string_length(text) == 0)
    {
        if (read.errorCode != 1 || read.hasMessage || read.success != 0)
            Fail("ReadReply", " read an empty text as more than code 1");
    }
    else if (!decoded)
    {
        if (read.errorCode != -1 || read.success != 0 ||
            read.message != kNotJsonPrefix + std::to_string(errorIndex) + ").")
            Fail("ReadReply", " gave a text that does not decode another outcome than its error index");
        kind = 1;
    }
    else
    {
        if (!(read == OutcomeOf(treeResponse)))
            Fail("ReadReply", " disagreed with the tree's reading");
        if (read.hasMessage)
        {
            for (size_t index = 0; index < sizeof(kUnreadableTexts) / sizeof(kUnreadableTexts[0]); ++index)
                kind = read.message == kUnreadableTexts[index] ? index + 2 : kind;
            if (kind == 0 || read.errorCode != -1 || read.success != 0)
                Fail("ReadReply", " gave a message that is no unreadable reply's sentence");
        }
    }
    Feature(13, kind);
}

// Reads the text as a settings file: the request bounds must come out
// positive (the reply bound at least one byte, the time bound finite), with
// at most two log lines (one for text members, one for the bounds, or one
// for a text that gives no object). The bounds' magnitudes and the line
// count go to libFuzzer as features.
void SettingsStep(MonoString* text)
{
    gLogLines = 0;
    void* arguments[] = {text, mono_string_new(mono_domain_get(), "fuzz.json")};
    MonoObject* settings = InvokeStep(gReadSettingsText, arguments, "ServiceSettings.ReadText");
    if (settings == nullptr)
        Fail("ServiceSettings.ReadText", " gave no settings");
    int32_t maxReplyBytes = 0;
    double timeoutSeconds = 0.0;
    mono_field_get_value(settings, gMaxReplyBytesField, &maxReplyBytes);
    mono_field_get_value(settings, gRequestTimeoutField, &timeoutSeconds);
    if (maxReplyBytes < 1 || !(timeoutSeconds > 0.0) || !std::isfinite(timeoutSeconds))
        Fail("ServiceSettings.ReadText", " gave a bound that is not positive");
    if (gLogLines > 2)
        Fail("ServiceSettings.ReadText", " wrote more than two log lines");
    Feature(14, std::min<size_t>(Magnitude(uint64_t(maxReplyBytes)), 31) * 2 + size_t(gLogLines > 1 ? 1 : 0));
    Feature(15, std::min<size_t>(Magnitude(uint64_t(std::min(timeoutSeconds, 1e18))), 63));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpServices();
    if (!ready)
        std::abort();
    if (size == 0)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    std::vector<mono_unichar2> units;
    if ((data[0] & 1) != 0)
    {
        for (size_t i = 0; i + 1 < restSize; i += 2)
            units.push_back(mono_unichar2(rest[i] | (rest[i + 1] << 8)));
    }
    else
    {
        units.assign(rest, rest + restSize);
    }
    MonoString* text = mono_string_new_utf16(mono_domain_get(), units.data(), int32_t(units.size()));

    MonoObject* tree = DecodeStep(text, "Decode", 0);
    const bool decoded = UnboxedStep<MonoBoolean>(gLastDecodeSuccessful, "LastDecodeSuccessful") != 0;
    const int32_t errorIndex = UnboxedStep<int32_t>(gGetLastErrorIndex, "GetLastErrorIndex");
    MonoObject* treeResponse = ReplyStep(tree);
    ReplyTextStep(text, decoded, errorIndex, treeResponse);
    SettingsStep(text);
    void* arguments[] = {tree};
    MonoString* json = reinterpret_cast<MonoString*>(InvokeStep(gEncode, arguments, "Encode"));
    Feature(4, json != nullptr ? 1 + Magnitude(uint64_t(mono_string_length(json))) : 0);
    if (json != nullptr)
        DecodeStep(json, "Decode of the encoding", 5);
    return 0;
}
