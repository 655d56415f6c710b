/*
 * Reads one JSON object under a failure flag that stays set. The typed readers fetch through
 * Member, which records each name it finds, and store a value only after its checks pass. The
 * first failure fills the caller's error text and makes later reads answer false, so a caller may
 * chain reads and test only Finish. Finish goes last, because it compares the object's keys with
 * the recorded names. The object and the error text are held by reference and must outlive the
 * reader.
 */
#include "PlatformDependent/iPhonePlayer/JsonFieldReader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

namespace
{
constexpr size_t kLongestNameShown = 40;
} // namespace

JsonFieldReader::JsonFieldReader(const nlohmann::json& object, std::string place, std::string& error)
    : m_Object(object), m_Place(std::move(place)), m_Error(error)
{
    // A non-object fails here already, so Member returns before it searches m_Object.
    if (!m_Object.is_object())
        Fail(Describe() + " is not an object");
}

std::string JsonFieldReader::PlaceOf(const char* name) const
{
    return m_Place.empty() ? std::string(name) : m_Place + "." + name;
}

std::string JsonFieldReader::Describe() const
{
    return m_Place.empty() ? std::string("the top level") : m_Place;
}

std::string JsonFieldReader::PlaceOf(const char* name, size_t index) const
{
    return PlaceOf(name) + "[" + std::to_string(index) + "]";
}

// Always answers false, so a reader can record the failure and return in one statement.
bool JsonFieldReader::Fail(const std::string& text)
{
    if (!m_Failed)
        m_Error = text;
    m_Failed = true;
    return false;
}

const nlohmann::json* JsonFieldReader::Member(const char* name, bool required)
{
    if (m_Failed)
        return nullptr;
    const auto found = m_Object.find(name);
    if (found == m_Object.end())
    {
        if (required)
            Fail(PlaceOf(name) + " is missing");
        return nullptr;
    }
    m_Taken.push_back(name);
    return &*found;
}

bool JsonFieldReader::Text(const char* name, std::string& value, bool required)
{
    const nlohmann::json* member = Member(name, required);
    // Null means either a missing optional member, which is fine, or a failure now or earlier;
    // m_Failed tells them apart.
    if (member == nullptr)
        return !m_Failed;
    if (!member->is_string())
        return Fail(PlaceOf(name) + " is not a text");
    value = member->get_ref<const std::string&>();
    return true;
}

bool JsonFieldReader::Integer(const char* name, int64_t& value, int64_t minimum, int64_t maximum, bool required)
{
    const nlohmann::json* member = Member(name, required);
    if (member == nullptr)
        return !m_Failed;
    // Unsigned members beyond the signed range never fit a range here.
    bool inRange = false;
    int64_t number = 0;
    // Tested first because is_number_integer is also true for unsigned values.
    if (member->is_number_unsigned())
    {
        const uint64_t unsignedNumber = member->get<uint64_t>();
        // Compared as unsigned, before any narrowing: 2^63 against a maximum of 100 is refused
        // here and never becomes a negative int64_t. The sign test comes first because a maximum
        // of -1 would convert to 2^64 - 1 and admit everything.
        inRange = maximum >= 0 && unsignedNumber <= uint64_t(maximum);
        number = inRange ? int64_t(unsignedNumber) : 0;
    }
    else if (member->is_number_integer())
    {
        number = member->get<int64_t>();
        inRange = true;
    }
    else
        return Fail(PlaceOf(name) + " is not a whole number");
    if (!inRange || number < minimum || number > maximum)
        return Fail(PlaceOf(name) + " is out of range (" + std::to_string(minimum) + " to " + std::to_string(maximum) +
                    ")");
    value = number;
    return true;
}

bool JsonFieldReader::Number(const char* name, double& value, bool required)
{
    const nlohmann::json* member = Member(name, required);
    if (member == nullptr)
        return !m_Failed;
    if (!member->is_number())
        return Fail(PlaceOf(name) + " is not a number");
    const double number = member->get<double>();
    // The parser refuses literals beyond the double range; this keeps the
    // value finite whatever the parser does with them.
    if (!std::isfinite(number))
        return Fail(PlaceOf(name) + " is out of range");
    value = number;
    return true;
}

bool JsonFieldReader::Flag(const char* name, bool& value, bool required)
{
    const nlohmann::json* member = Member(name, required);
    if (member == nullptr)
        return !m_Failed;
    if (!member->is_boolean())
        return Fail(PlaceOf(name) + " is not true or false");
    value = member->get<bool>();
    return true;
}

bool JsonFieldReader::Array(const char* name, const nlohmann::json*& array, bool required)
{
    // Cleared first, so a failure leaves no old pointer behind. A found array points into the
    // object and is valid only as long as that is.
    array = nullptr;
    const nlohmann::json* member = Member(name, required);
    if (member == nullptr)
        return !m_Failed;
    if (!member->is_array())
        return Fail(PlaceOf(name) + " is not a list");
    array = member;
    return true;
}

bool JsonFieldReader::Finish()
{
    if (m_Failed)
        return false;
    for (const auto& member : m_Object.items())
    {
        if (std::find(m_Taken.begin(), m_Taken.end(), member.key()) == m_Taken.end())
        {
            // The name comes from the file: a long one is cut for the log.
            std::string name = member.key().substr(0, kLongestNameShown);
            // A name of 40 bytes stays whole; one of 41 shows its first 40 and the dots.
            if (name.size() < member.key().size())
                name += "...";
            return Fail(Describe() + " has an unknown member \"" + name + "\"");
        }
    }
    return true;
}

bool JsonFieldReader::ParseDocument(const char* text, size_t size, nlohmann::json& document, std::string& error)
{
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    document = nlohmann::json::parse(text, text + size, nullptr, false);
    if (document.is_discarded())
    {
        // Leaves the caller an ordinary null document instead of the discarded marker.
        document = nlohmann::json();
        error = "it is not JSON";
        return false;
    }
    return true;
}
