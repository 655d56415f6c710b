// Any bytes as the IL of an instance method's body, read by the inlining
// filter's throw check. The first byte chooses which field tokens count as
// instance fields (those whose low byte shares a bit with it), so that both
// answers of the field test are reached.
#include "Runtime/Mono/MethodThrowCheck.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    UInt8 instanceFields = data[0];
    MethodBodyCannotThrow(
        std::span<const UInt8>(data + 1, size - 1),
        [](void* context, UInt32 token) { return (token & *static_cast<UInt8*>(context)) != 0; }, &instanceFields);
    return 0;
}
