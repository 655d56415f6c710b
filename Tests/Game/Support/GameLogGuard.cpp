/*
 * Sorts what the log reports into lists that a test can count, take or check against the entries
 * it announced. Errors are held by the guard's ErrorLog, while the callback files assertions,
 * exceptions, plain lines and warnings in lists shared by the whole process. The check walks the
 * errors and then the other failures, each from its own mark, so repeated checks do not report an
 * entry twice.
 */
#include "Tests/Game/Support/GameLogGuard.h"

#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct LoggedEntry
{
    std::string text;
    LogType type;
};

// Filled by the log's entry callback on the main thread.
std::vector<LoggedEntry> gEntries;
std::vector<std::string> gLines;
std::vector<std::string> gWarnings;

void RecordEntry(const char* message, const char* strippedStackTrace, LogType type)
{
    // std::string cannot be built from a null pointer, so a null message becomes an empty text.
    std::string text = message != nullptr ? message : "";
    if (type == kLogTypeLog)
    {
        gLines.push_back(text);
        return;
    }
    if (type == kLogTypeWarning)
    {
        gWarnings.push_back(text);
        return;
    }
    // Errors reach ErrorLog as well; assertions and exceptions only come here.
    if (type == kLogTypeAssert || type == kLogTypeException)
    {
        // The trace becomes part of the text, so Expect and CountFailures can match a function
        // named only there.
        if (strippedStackTrace != nullptr && *strippedStackTrace != '\0')
            text += "\n" + std::string(strippedStackTrace);
        gEntries.push_back(LoggedEntry{text, type});
    }
}

int CountContaining(const std::vector<std::string>& texts, const std::string& part)
{
    // Counts texts, not occurrences: a line that holds the part twice adds one.
    return int(std::count_if(texts.begin(), texts.end(),
                             [&part](const std::string& text) { return text.find(part) != std::string::npos; }));
}
} // namespace

void GameLogGuard::Install()
{
    m_Errors = std::make_unique<ErrorLog>();
    SetLogCallback(&RecordEntry, false);
}

void GameLogGuard::Expect(const std::string& part)
{
    m_Expected.push_back(part);
}

int GameLogGuard::CountFailures(const std::string& part) const
{
    int count = m_Errors != nullptr ? CountContaining(m_Errors->Entries(), part) : 0;
    for (const LoggedEntry& entry : gEntries)
        count += entry.text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

int GameLogGuard::CountLines(const std::string& part) const
{
    return CountContaining(gLines, part);
}

int GameLogGuard::CountWarnings(const std::string& part) const
{
    return CountContaining(gWarnings, part);
}

std::vector<std::string> GameLogGuard::TakeLines()
{
    std::vector<std::string> lines;
    // The swap leaves gLines empty, so CountLines starts again from zero after it.
    lines.swap(gLines);
    return lines;
}

void GameLogGuard::CheckNoUnexpectedEntries()
{
    const auto expected = [this](const std::string& text)
    {
        return std::any_of(m_Expected.begin(), m_Expected.end(),
                           [&text](const std::string& part) { return text.find(part) != std::string::npos; });
    };
    if (m_Errors != nullptr)
    {
        const std::vector<std::string>& errors = m_Errors->Entries();
        // Resumes at the mark: after a check that saw three errors, the next one starts at index
        // 3. Announcing a part later therefore does not take back a failure already added.
        for (size_t index = m_CheckedErrors; index < errors.size(); ++index)
        {
            if (!expected(errors[index]))
                ADD_FAILURE() << "Unexpected error entry: " << errors[index];
        }
        m_CheckedErrors = errors.size();
    }
    for (size_t index = m_CheckedOthers; index < gEntries.size(); ++index)
    {
        const LoggedEntry& entry = gEntries[index];
        if (!expected(entry.text))
            ADD_FAILURE() << "Unexpected " << (entry.type == kLogTypeAssert ? "assertion" : "exception")
                          << " entry: " << entry.text;
    }
    m_CheckedOthers = gEntries.size();
}
