#pragma once

// Reads the members of one JSON object of an outside file strictly: each
// member is taken by name with its type (and range) checked, and Finish
// refuses members that were not taken, so a misspelt name is an error rather
// than a silent default. The first failure is kept as one sentence that names
// its place ("leaderboards[2].title is not a text").

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class JsonFieldReader
{
public:
    // place: the object's path in errors ("scores[3]"; empty for the top
    // level).
    // error receives the first failure; it is left alone otherwise.
    JsonFieldReader(const nlohmann::json& object, std::string place, std::string& error);

    // Each answers false when the member is required and missing, or present
    // with another type or out of range; a missing optional member leaves
    // value as it was and answers true.
    bool Text(const char* name, std::string& value, bool required);
    bool Integer(const char* name, int64_t& value, int64_t minimum, int64_t maximum, bool required);
    // Any JSON number (integers too).
    bool Number(const char* name, double& value, bool required);
    bool Flag(const char* name, bool& value, bool required);
    // The member's array, or null (missing optional: null and true).
    bool Array(const char* name, const nlohmann::json*& array, bool required);
    // False when a failure happened or a member was not taken.
    bool Finish();

    // The place of a member or element for nested readers: "place.name",
    // "place.name[index]".
    std::string PlaceOf(const char* name) const;
    std::string PlaceOf(const char* name, size_t index) const;

    // Reads a whole text as a JSON document; false with error set when it
    // is not JSON (nothing is thrown).
    static bool ParseDocument(const char* text, size_t size, nlohmann::json& document, std::string& error);

private:
    // The member, null when missing (a failure when required).
    const nlohmann::json* Member(const char* name, bool required);
    bool Fail(const std::string& text);
    std::string Describe() const;

    const nlohmann::json& m_Object;
    std::string m_Place;
    std::string& m_Error;
    std::vector<std::string> m_Taken;
    bool m_Failed = false;
};
