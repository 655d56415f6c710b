/*
 * Checks the order and uniqueness of the messages ShaderErrors collects, and that HasErrors
 * depends on the warning flags rather than on the number of entries.
 */
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(ShaderErrorsTest, OrderedByLineThenMessageWithoutDuplicates)
{
    ShaderErrors errors;
    errors.Add("b", 3, true);
    errors.Add("a", 3, false);
    errors.Add("z", -1, false);
    errors.Add("c", 1, true);
    // Same line and message: the first entry stays, warning flag included.
    errors.Add("b", 3, false);
    errors.Add("c", 1, false);

    std::vector<std::string> order;
    std::vector<bool> warnings;
    for (const ShaderErrors::Error& error : errors.GetErrors())
    {
        order.push_back(std::to_string(error.line) + error.message);
        warnings.push_back(error.warning);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"-1z", "1c", "3a", "3b"}));
    EXPECT_EQ(warnings, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(errors.GetCount(), 4);
    EXPECT_TRUE(errors.HasErrors());
    errors.Clear();
    EXPECT_EQ(errors.GetCount(), 0);
    EXPECT_FALSE(errors.HasErrors());
}

TEST(ShaderErrorsTest, WarningsAloneAreNoErrors)
{
    ShaderErrors errors;
    errors.Add("careful", 2, true);
    errors.Add("again", 2, true);
    EXPECT_EQ(errors.GetCount(), 2);
    EXPECT_FALSE(errors.HasErrors());
    // Without a third argument the entry counts as an error.
    errors.Add("broken", 5);
    EXPECT_TRUE(errors.HasErrors());
}
} // namespace
