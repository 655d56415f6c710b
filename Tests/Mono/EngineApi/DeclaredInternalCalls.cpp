// The internal calls the loaded engine assembly declares, read from its
// method table.
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

namespace
{
// The method implementation flag of an internal call (ECMA-335 II.23.1.11);
// the runtime's public headers do not carry it.
constexpr uint32_t kMethodImplInternalCall = 0x1000;
} // namespace

// Scans the method table of image 0 row by row, keeps the rows whose implementation flags carry
// the internal-call bit, and resolves each to a runtime method to build its names. The result
// follows table order; without an image it is empty and the calling test has a failure recorded.
std::vector<DeclaredCall> DeclaredInternalCalls()
{
    std::vector<DeclaredCall> calls;
    MonoImage* image = GetMonoManager().GetImage(0);
    EXPECT_NE(image, nullptr);
    // EXPECT_NE only records the failure, and the ASSERT macros need a void function, so the
    // return is explicit.
    if (image == nullptr)
        return calls;
    const MonoTableInfo* methods = mono_image_get_table_info(image, MONO_TABLE_METHOD);
    const int rows = mono_table_info_get_rows(methods);
    for (int row = 0; row < rows; ++row)
    {
        const uint32_t implFlags = mono_metadata_decode_row_col(methods, row, MONO_METHOD_IMPLFLAGS);
        if ((implFlags & kMethodImplInternalCall) == 0)
            continue;
        // Table rows count from 0 but token rows from 1: row 0 becomes 0x06000001.
        const uint32_t token = MONO_TOKEN_METHOD_DEF | uint32_t(row + 1);
        MonoMethod* method = mono_get_method(image, token, nullptr);
        if (method == nullptr)
        {
            ADD_FAILURE() << "unreadable method " << std::hex << token;
            continue;
        }
        MonoClass* klass = mono_method_get_class(method);
        const std::string nameSpace = mono_class_get_namespace(klass);
        // A class outside any namespace gets no leading dot.
        const std::string className = (nameSpace.empty() ? "" : nameSpace + ".") + mono_class_get_name(klass);
        calls.push_back({className + "::" + mono_method_get_name(method), className, token});
    }
    return calls;
}
