/*
 * Reads a parsed notification payload into the record's fields. The constructor walks the
 * top-level entries once: "aps" is taken apart into alert, badge and sound, and the others are
 * copied into one object that becomes userInfo at the end. ReadPlatformInt and ReadPlatformBool
 * take booleans, numbers and text; for other kinds they answer false and leave result untouched,
 * so the caller supplies the default.
 */
#include "Classes/RemoteNotificationRecord.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace
{
std::int32_t ClampToInt32(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined. 3e9 gives 2147483647.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Past leading blanks and one optional sign; the sign is reported.
size_t SkipBlanksAndSign(const std::string& text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Reading stops at the first character that is no digit: " -42abc" gives -42, and "abc" gives 0.
std::int32_t TextIntValue(const std::string& text)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    // Accumulated with saturation: a long run of digits cannot overflow.
    std::int64_t value = 0;
    // The limit is 2147483648, one above the largest int, so that "-2147483648" still negates to
    // the exact minimum. Without the minus sign the same digits are clamped to 2147483647 below.
    const std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The sign is skipped and has no effect, and leading zeros are passed over: "-007" and "yes" are
// true, "000" and "no" are false.
bool TextBoolValue(const std::string& text)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string TextOrEmpty(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}
} // namespace

bool ReadPlatformInt(const nlohmann::json& value, std::int32_t& result)
{
    // is_number_integer also holds for unsigned values, so the unsigned case comes first. Read as
    // int64, a value of 2^63 would turn negative and clamp to the wrong end.
    if (value.is_boolean())
        result = value.get<bool>() ? 1 : 0;
    else if (value.is_number_integer() && value.is_number_unsigned())
        result = ClampToInt32(static_cast<double>(value.get<std::uint64_t>()));
    else if (value.is_number_integer())
        result = ClampToInt32(static_cast<double>(value.get<std::int64_t>()));
    else if (value.is_number_float())
        result = ClampToInt32(value.get<double>());
    else if (value.is_string())
        result = TextIntValue(value.get_ref<const std::string&>());
    else
        return false;
    return true;
}

// A fraction counts as true here: 0.5 gives true, while ReadPlatformInt cuts it to 0.
bool ReadPlatformBool(const nlohmann::json& value, bool& result)
{
    if (value.is_boolean())
        result = value.get<bool>();
    else if (value.is_number())
        result = value.get<double>() != 0.0;
    else if (value.is_string())
        result = TextBoolValue(value.get_ref<const std::string&>());
    else
        return false;
    return true;
}

RemoteNotificationRecord::RemoteNotificationRecord(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    // Created at the first entry other than "aps", so a payload without such entries leaves
    // userInfo null.
    std::shared_ptr<nlohmann::json> extra;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
    {
        if (it.key() != "aps")
        {
            if (extra == nullptr)
                extra = std::make_shared<nlohmann::json>(nlohmann::json::object());
            (*extra)[it.key()] = it.value();
            continue;
        }
        const nlohmann::json& aps = it.value();
        // An "aps" that is no dictionary is dropped; it does not go into userInfo either.
        if (!aps.is_object())
            continue;
        auto alert = aps.find("alert");
        if (alert != aps.end())
        {
            if (alert->is_object())
            {
                auto body = alert->find("body");
                if (body != alert->end())
                    alertBody = TextOrEmpty(*body);
                // A missing "show-view" keeps the default true, and an unreadable one restores it.
                auto showView = alert->find("show-view");
                if (showView != alert->end() && !ReadPlatformBool(*showView, hasAction))
                    hasAction = true;
            }
            else
            {
                alertBody = TextOrEmpty(*alert);
            }
        }
        auto badgeValue = aps.find("badge");
        if (badgeValue != aps.end() && !ReadPlatformInt(*badgeValue, badge))
            badge = 0;
        auto sound = aps.find("sound");
        if (sound != aps.end())
            soundName = TextOrEmpty(*sound);
    }
    // userInfo points to const data, so the object is filled through extra and handed over when
    // complete.
    userInfo = extra;
}
