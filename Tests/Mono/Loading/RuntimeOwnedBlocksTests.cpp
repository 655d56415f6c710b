// The list of the runtime's calls whose result the caller frees
// (GetRuntimeCallsHandingOverTheirResult) against the runtime's headers and
// the engine's sources: a call left out of it would have its result taken
// for one the runtime keeps, and its loss never reported.
#include "Runtime/Mono/RuntimeOwnedBlocks.h"

#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Calls the engine makes whose declared result looks like one the caller
// frees (see MayHandOverItsResult), and which the runtime keeps.
const char* const kResultsTheRuntimeKeeps[] = {
    // Pointers into a managed object.
    "mono_array_addr_with_size",
    "mono_string_chars",
    // The runtime's metadata (types, methods, signatures), alive with their
    // image.
    "mono_class_enum_basetype",
    "mono_class_get_method_from_name",
    "mono_class_get_methods",
    "mono_class_get_type",
    "mono_field_get_type",
    "mono_get_method",
    "mono_method_desc_search_in_class",
    "mono_method_desc_search_in_image",
    "mono_method_signature",
    "mono_reflection_type_get_type",
    "mono_signature_get_params",
    "mono_signature_get_return_type",
    // A method's header: the runtime's own for a method it made, and any
    // other freed in place by its reader with mono_metadata_free_mh at once
    // (its exception clauses lie in its own block, so it cannot be moved).
    "mono_method_get_header",
    // Application domains, alive until unloaded.
    "mono_domain_get",
    "mono_domain_get_by_id",
    "mono_get_root_domain",
    "mono_jit_init_version",
};

// The folders of the checkout that hold C and C++ code.
const char* const kSourceFolders[] = {"Benchmarks", "Classes", "External", "PlatformDependent",
                                      "Runtime",    "Tests",   "tools"};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool IsIdentifierCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The text with comments and string and character literals blanked (their
// line breaks kept, so that offsets keep their lines), and, with
// preprocessor set, preprocessor lines too.
std::string CodeOnly(const std::string& text, bool preprocessor)
{
    std::string code = text;
    size_t index = 0;
    bool lineStart = true;
    auto blank = [&code](size_t from, size_t to)
    {
        for (size_t at = from; at < to && at < code.size(); ++at)
        {
            if (code[at] != '\n')
                code[at] = ' ';
        }
    };
    while (index < code.size())
    {
        const char c = code[index];
        if (lineStart && preprocessor && c == '#')
        {
            size_t end = index;
            // A preprocessor line goes on past a line break after a backslash.
            while (end < code.size() && (code[end] != '\n' || (end > 0 && code[end - 1] == '\\')))
                ++end;
            blank(index, end);
            index = end;
            continue;
        }
        if (c == '\n')
            lineStart = true;
        else if (c != ' ' && c != '\t')
            lineStart = false;
        if (c == '/' && index + 1 < code.size() && code[index + 1] == '/')
        {
            const size_t end = code.find('\n', index);
            blank(index, end == std::string::npos ? code.size() : end);
            index = end == std::string::npos ? code.size() : end;
        }
        else if (c == '/' && index + 1 < code.size() && code[index + 1] == '*')
        {
            const size_t end = code.find("*/", index + 2);
            const size_t stop = end == std::string::npos ? code.size() : end + 2;
            blank(index, stop);
            index = stop;
        }
        else if (c == '"' && index > 0 && code[index - 1] == 'R')
        {
            // A raw string: R"delimiter( ... )delimiter".
            const size_t open = code.find('(', index);
            const std::string closing = ")" + code.substr(index + 1, open - index - 1) + "\"";
            const size_t end = open == std::string::npos ? std::string::npos : code.find(closing, open);
            const size_t stop = end == std::string::npos ? code.size() : end + closing.size();
            blank(index, stop);
            index = stop;
        }
        // A string or character literal; a quote after a digit separates
        // digits (1'000).
        else if (c == '"' ||
                 (c == '\'' && (index == 0 || std::isdigit(static_cast<unsigned char>(code[index - 1])) == 0)))
        {
            size_t end = index + 1;
            while (end < code.size() && code[end] != c && code[end] != '\n')
                end += code[end] == '\\' ? 2 : 1;
            blank(index, end + 1);
            index = end + 1;
        }
        else
        {
            ++index;
        }
    }
    return code;
}

// Each mono_ identifier followed by an opening parenthesis, with its offset.
std::vector<std::pair<std::string, size_t>> RuntimeCallsIn(const std::string& code)
{
    std::vector<std::pair<std::string, size_t>> calls;
    for (size_t at = code.find("mono_"); at != std::string::npos; at = code.find("mono_", at + 1))
    {
        if (at > 0 && IsIdentifierCharacter(code[at - 1]))
            continue;
        size_t end = at;
        while (end < code.size() && IsIdentifierCharacter(code[end]))
            ++end;
        size_t next = end;
        while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next])) != 0)
            ++next;
        if (next < code.size() && code[next] == '(')
            calls.emplace_back(code.substr(at, end - at), at);
    }
    return calls;
}

// A function of the runtime's headers: the text of its declared result and
// of its first parameter, each with its spaces made single.
struct Declaration
{
    std::string result;
    std::string firstParameter;
};

std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (const char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            if (!squeezed.empty() && squeezed.back() != ' ')
                squeezed += ' ';
        }
        else
        {
            squeezed += c;
        }
    }
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    return squeezed;
}

// Every MONO_API function of the headers below folder.
std::map<std::string, Declaration> ReadRuntimeDeclarations(const std::filesystem::path& folder)
{
    std::map<std::string, Declaration> declarations;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() != ".h")
            continue;
        const std::string code = CodeOnly(ReadFile(entry.path()), true);
        size_t start = 0;
        for (size_t end = code.find(';'); end != std::string::npos; start = end + 1, end = code.find(';', start))
        {
            const std::string statement = code.substr(start, end - start);
            const size_t api = statement.rfind("MONO_API");
            if (api == std::string::npos)
                continue;
            const std::vector<std::pair<std::string, size_t>> calls = RuntimeCallsIn(statement.substr(api));
            if (calls.empty())
                continue;
            const std::string& name = calls.front().first;
            const size_t nameAt = api + calls.front().second;
            const size_t open = statement.find('(', nameAt);
            const size_t close = statement.find_first_of(",)", open);
            Declaration declaration;
            declaration.result = Squeezed(statement.substr(api, nameAt - api));
            declaration.firstParameter = Squeezed(statement.substr(open + 1, close - open - 1));
            declarations[name] = declaration;
        }
    }
    return declarations;
}

// The type a declared pointer points at ("MonoType" of "MonoType *type" or
// "const MonoType*"), or "" for what is not a pointer.
std::string PointedType(const std::string& text)
{
    const size_t star = text.find('*');
    if (star == std::string::npos)
        return "";
    size_t end = star;
    while (end > 0 && !IsIdentifierCharacter(text[end - 1]))
        --end;
    size_t begin = end;
    while (begin > 0 && IsIdentifierCharacter(text[begin - 1]))
        --begin;
    return text.substr(begin, end - begin);
}

bool IsConst(const std::string& text)
{
    return text.find("const") != std::string::npos || text.find("MONO_CONST_RETURN") != std::string::npos;
}

// Whether the declared result may be the caller's to free: a writable
// pointer to characters, or to a type that the runtime declares a release
// function for.
bool MayHandOverItsResult(const Declaration& declaration, const std::set<std::string>& releasedTypes)
{
    if (IsConst(declaration.result))
        return false;
    static const std::set<std::string> kCharacters = {"char", "gchar", "mono_unichar2", "mono_unichar4", "gunichar2"};
    const std::string type = PointedType(declaration.result);
    return kCharacters.count(type) != 0 || releasedTypes.count(type) != 0;
}

// The types that a function named for freeing takes first.
std::set<std::string> ReleasedTypes(const std::map<std::string, Declaration>& declarations)
{
    std::set<std::string> types;
    for (const auto& [name, declaration] : declarations)
    {
        const std::string type = PointedType(declaration.firstParameter);
        if (name.find("free") != std::string::npos && !type.empty() && type != "void" && type != "char")
            types.insert(type);
    }
    return types;
}

size_t LineOf(const std::string& text, size_t offset)
{
    return 1 + size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// Whether the code before offset, spaces left out, ends with the call of
// TakeRuntimeResult that takes the call at offset.
bool TakenAsTheCallersOwn(const std::string& code, size_t offset)
{
    static const std::string kTaking = "TakeRuntimeResult(";
    size_t end = offset;
    while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1])) != 0)
        --end;
    return end >= kTaking.size() && code.compare(end - kTaking.size(), kTaking.size(), kTaking) == 0 &&
           (end == kTaking.size() || !IsIdentifierCharacter(code[end - kTaking.size() - 1]));
}
} // namespace

// Each call of the engine and its tests whose result may be the caller's to
// free is either listed as such, and then takes its result with
// TakeRuntimeResult, or named above as one whose result the runtime keeps.
TEST(RuntimeOwnedBlocks, EveryCallWhoseResultTheCallerFreesIsListedAndTakenOver)
{
    const std::map<std::string, Declaration> declarations = ReadRuntimeDeclarations(ORVEX_MONO_HEADER_FOLDER);
    ASSERT_TRUE(declarations.count("mono_string_to_utf8") != 0) << "the runtime's headers were not read";
    const std::set<std::string> releasedTypes = ReleasedTypes(declarations);

    const std::set<std::string> handingOver(GetRuntimeCallsHandingOverTheirResult().begin(),
                                            GetRuntimeCallsHandingOverTheirResult().end());
    const std::set<std::string> kept(std::begin(kResultsTheRuntimeKeeps), std::end(kResultsTheRuntimeKeeps));
    for (const std::set<std::string>* names : {&handingOver, &kept})
    {
        for (const std::string& name : *names)
            EXPECT_TRUE(declarations.count(name) != 0) << name << " is not a function of the runtime's headers";
    }

    const std::filesystem::path root = std::filesystem::path(TestsSourceFolder()).parent_path();
    std::vector<std::string> faults;
    for (const char* folder : kSourceFolders)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
        {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".cc")
                continue;
            const std::string code = CodeOnly(ReadFile(entry.path()), false);
            const std::string where = std::filesystem::relative(entry.path(), root).string() + ":";
            for (const auto& [name, offset] : RuntimeCallsIn(code))
            {
                const auto declaration = declarations.find(name);
                if (handingOver.count(name) != 0)
                {
                    if (!TakenAsTheCallersOwn(code, offset))
                        faults.push_back(where + std::to_string(LineOf(code, offset)) + ": the result of " + name +
                                         " does not go straight to TakeRuntimeResult");
                }
                else if (declaration != declarations.end() && kept.count(name) == 0 &&
                         MayHandOverItsResult(declaration->second, releasedTypes))
                {
                    faults.push_back(where + std::to_string(LineOf(code, offset)) + ": " + name +
                                     " may hand its result to the caller to free; list it in "
                                     "Runtime/Mono/RuntimeOwnedBlocks.cpp, or among the results the runtime "
                                     "keeps in this test");
                }
            }
        }
    }
    std::string report;
    for (const std::string& fault : faults)
        report += fault + "\n";
    EXPECT_EQ(report, "");
}
