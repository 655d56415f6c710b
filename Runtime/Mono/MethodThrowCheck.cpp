#include "Runtime/Mono/MethodThrowCheck.h"

#include <cstdint>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/blob.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/row-indexes.h>

namespace
{
// What the check knows of a value on the evaluation stack: this, or anything
// else.
enum class ThrowCheckValue : UInt8
{
    kThis,
    kOther
};

// Deeper stacks, and more branch targets ahead at once, count as not
// recognised; the short methods the check is for use two or three of each.
// Both are kept in place: the check runs while the runtime compiles, which a
// steady frame may ask for, and allocates nothing.
const size_t kThrowCheckMaxStack = 16;
const size_t kThrowCheckMaxPendingTargets = 16;

// How an instruction the check accepts uses the stack and its operand.
enum class ThrowCheckKind : UInt8
{
    kUnknown,
    kNop,
    kLoadArgument, // operand: the argument's index, or none for ldarg.N
    kPushOther,    // a local, a constant
    kStore,        // pops one: stloc, pop
    kDup,
    kUnary,       // pops one, pushes one
    kBinary,      // pops two, pushes one
    kLoadField,   // ldfld: pops this, pushes the field
    kStoreField,  // stfld: pops the value and this
    kBranch,      // br: always taken
    kBranchOnOne, // brtrue, brfalse: pop one
    kBranchOnTwo, // beq, blt, ...: pop two
    kReturn
};

struct ThrowCheckOpcode
{
    ThrowCheckKind kind = ThrowCheckKind::kUnknown;
    // Bytes after the opcode.
    UInt8 operandSize = 0;
    // For ldarg.0 to ldarg.3 the argument's index; -1 when the operand holds it.
    int argument = -1;
};

// A run of opcodes (ECMA-335 Partition III numbering) the check accepts.
struct ThrowCheckOpcodeRange
{
    UInt8 first;
    UInt8 last;
    ThrowCheckKind kind;
    UInt8 operandSize;
};

// One-byte opcodes. Left out, among others: div, div.un, rem and rem.un
// (0x5B to 0x5E), the .ovf arithmetic and conversions, ldsfld, ldflda.
const ThrowCheckOpcodeRange kThrowCheckOneByteOpcodes[] = {
    {0x00, 0x00, ThrowCheckKind::kNop, 0},          // nop
    {0x02, 0x05, ThrowCheckKind::kLoadArgument, 0}, // ldarg.0 .. ldarg.3
    {0x06, 0x09, ThrowCheckKind::kPushOther, 0},    // ldloc.0 .. ldloc.3
    {0x0A, 0x0D, ThrowCheckKind::kStore, 0},        // stloc.0 .. stloc.3
    {0x0E, 0x0E, ThrowCheckKind::kLoadArgument, 1}, // ldarg.s
    {0x11, 0x11, ThrowCheckKind::kPushOther, 1},    // ldloc.s
    {0x13, 0x13, ThrowCheckKind::kStore, 1},        // stloc.s
    {0x14, 0x1E, ThrowCheckKind::kPushOther, 0},    // ldnull, ldc.i4.m1 .. ldc.i4.8
    {0x1F, 0x1F, ThrowCheckKind::kPushOther, 1},    // ldc.i4.s
    {0x20, 0x20, ThrowCheckKind::kPushOther, 4},    // ldc.i4
    {0x21, 0x21, ThrowCheckKind::kPushOther, 8},    // ldc.i8
    {0x22, 0x22, ThrowCheckKind::kPushOther, 4},    // ldc.r4
    {0x23, 0x23, ThrowCheckKind::kPushOther, 8},    // ldc.r8
    {0x25, 0x25, ThrowCheckKind::kDup, 0},          // dup
    {0x26, 0x26, ThrowCheckKind::kStore, 0},        // pop
    {0x2A, 0x2A, ThrowCheckKind::kReturn, 0},       // ret
    {0x2B, 0x2B, ThrowCheckKind::kBranch, 1},       // br.s
    {0x2C, 0x2D, ThrowCheckKind::kBranchOnOne, 1},  // brfalse.s, brtrue.s
    {0x2E, 0x37, ThrowCheckKind::kBranchOnTwo, 1},  // beq.s .. blt.un.s
    {0x38, 0x38, ThrowCheckKind::kBranch, 4},       // br
    {0x39, 0x3A, ThrowCheckKind::kBranchOnOne, 4},  // brfalse, brtrue
    {0x3B, 0x44, ThrowCheckKind::kBranchOnTwo, 4},  // beq .. blt.un
    {0x58, 0x5A, ThrowCheckKind::kBinary, 0},       // add, sub, mul
    {0x5F, 0x64, ThrowCheckKind::kBinary, 0},       // and, or, xor, shl, shr, shr.un
    {0x65, 0x6E, ThrowCheckKind::kUnary, 0},        // neg, not, conv.i1 .. conv.u8
    {0x76, 0x76, ThrowCheckKind::kUnary, 0},        // conv.r.un
    {0x7B, 0x7B, ThrowCheckKind::kLoadField, 4},    // ldfld
    {0x7D, 0x7D, ThrowCheckKind::kStoreField, 4},   // stfld
    {0xD1, 0xD3, ThrowCheckKind::kUnary, 0},        // conv.u2, conv.u1, conv.i
    {0xE0, 0xE0, ThrowCheckKind::kUnary, 0},        // conv.u
};

// Two-byte opcodes, by their second byte (after 0xFE).
const ThrowCheckOpcodeRange kThrowCheckTwoByteOpcodes[] = {
    {0x01, 0x05, ThrowCheckKind::kBinary, 0},       // ceq, cgt, cgt.un, clt, clt.un
    {0x09, 0x09, ThrowCheckKind::kLoadArgument, 2}, // ldarg
    {0x0C, 0x0C, ThrowCheckKind::kPushOther, 2},    // ldloc
    {0x0E, 0x0E, ThrowCheckKind::kStore, 2},        // stloc
};

template <size_t Count>
ThrowCheckOpcode FindThrowCheckOpcode(const ThrowCheckOpcodeRange (&ranges)[Count], UInt8 opcode)
{
    for (const ThrowCheckOpcodeRange& range : ranges)
    {
        if (opcode < range.first || opcode > range.last)
            continue;
        const bool argumentInOpcode = range.kind == ThrowCheckKind::kLoadArgument && range.operandSize == 0;
        return {range.kind, range.operandSize, argumentInOpcode ? opcode - range.first : -1};
    }
    return {};
}

// The operand, little-endian, of 1, 2 or 4 bytes within the code.
uint32_t ReadOperand(const UInt8* bytes, size_t size)
{
    uint32_t value = 0;
    for (size_t index = 0; index < size; ++index)
        value |= uint32_t(bytes[index]) << (8 * index);
    return value;
}

// A branch's distance (1 or 4 bytes, signed) from the next instruction.
int64_t ReadBranchDistance(const UInt8* bytes, size_t size)
{
    return size == 1 ? int64_t(int8_t(bytes[0])) : int64_t(int32_t(ReadOperand(bytes, 4)));
}
} // namespace

bool MethodBodyCannotThrow(std::span<const UInt8> code, InstanceFieldTest isInstanceField, void* context)
{
    using enum ThrowCheckKind;
    ThrowCheckValue stack[kThrowCheckMaxStack];
    size_t depth = 0;
    const auto pop = [&](size_t count)
    {
        if (depth < count)
            return false;
        depth -= count;
        return true;
    };
    const auto push = [&](ThrowCheckValue value)
    {
        if (depth == kThrowCheckMaxStack)
            return false;
        stack[depth++] = value;
        return true;
    };
    // The offsets some branch goes to that decoding has not reached yet.
    size_t pendingTargets[kThrowCheckMaxPendingTargets];
    size_t pendingCount = 0;
    bool endedWithReturn = false;
    size_t offset = 0;
    while (offset < code.size())
    {
        // A branch target is entered on an empty stack only. One inside an
        // instruction is never reached and stays pending.
        size_t stillPending = 0;
        for (size_t index = 0; index < pendingCount; ++index)
        {
            if (pendingTargets[index] != offset)
                pendingTargets[stillPending++] = pendingTargets[index];
            else if (depth != 0)
                return false;
        }
        pendingCount = stillPending;
        ThrowCheckOpcode opcode;
        size_t opcodeSize = 1;
        if (code[offset] == 0xFE)
        {
            if (offset + 1 >= code.size())
                return false;
            opcode = FindThrowCheckOpcode(kThrowCheckTwoByteOpcodes, code[offset + 1]);
            opcodeSize = 2;
        }
        else
        {
            opcode = FindThrowCheckOpcode(kThrowCheckOneByteOpcodes, code[offset]);
        }
        if (opcode.kind == kUnknown || code.size() - offset - opcodeSize < opcode.operandSize)
            return false;
        const UInt8* operand = code.data() + offset + opcodeSize;
        const size_t next = offset + opcodeSize + opcode.operandSize;
        bool ok = true;
        switch (opcode.kind)
        {
        case kNop:
            break;
        case kLoadArgument:
        {
            const uint32_t argument =
                opcode.argument >= 0 ? uint32_t(opcode.argument) : ReadOperand(operand, opcode.operandSize);
            ok = push(argument == 0 ? ThrowCheckValue::kThis : ThrowCheckValue::kOther);
            break;
        }
        case kPushOther:
            ok = push(ThrowCheckValue::kOther);
            break;
        case kStore:
            ok = pop(1);
            break;
        case kDup:
            ok = depth > 0 && push(stack[depth - 1]);
            break;
        case kUnary:
            ok = pop(1) && push(ThrowCheckValue::kOther);
            break;
        case kBinary:
            ok = pop(2) && push(ThrowCheckValue::kOther);
            break;
        case kLoadField:
            ok = depth >= 1 && stack[depth - 1] == ThrowCheckValue::kThis &&
                 isInstanceField(context, ReadOperand(operand, 4)) && pop(1) && push(ThrowCheckValue::kOther);
            break;
        case kStoreField:
            ok = depth >= 2 && stack[depth - 2] == ThrowCheckValue::kThis &&
                 isInstanceField(context, ReadOperand(operand, 4)) && pop(2);
            break;
        case kBranch:
        case kBranchOnOne:
        case kBranchOnTwo:
        {
            const size_t popped = opcode.kind == kBranch ? 0 : opcode.kind == kBranchOnOne ? 1 : 2;
            const int64_t distance = ReadBranchDistance(operand, opcode.operandSize);
            // Forward only, to an instruction of the code, on an empty stack.
            ok = pop(popped) && depth == 0 && distance >= 0 && uint64_t(distance) < code.size() - next &&
                 pendingCount < kThrowCheckMaxPendingTargets;
            if (ok)
                pendingTargets[pendingCount++] = next + size_t(distance);
            break;
        }
        case kReturn:
            // At most the return value is left; what follows is reached by a
            // branch only, on an empty stack.
            ok = depth <= 1;
            depth = 0;
            break;
        case kUnknown:
            ok = false;
            break;
        }
        if (!ok)
            return false;
        endedWithReturn = opcode.kind == kReturn;
        offset = next;
    }
    return endedWithReturn && pendingCount == 0;
}

bool IsInstanceFieldToken(MonoImage* image, UInt32 token)
{
    if (mono_metadata_token_table(token) != MONO_TABLE_FIELD)
        return false;
    const MonoTableInfo* fields = mono_image_get_table_info(image, MONO_TABLE_FIELD);
    const UInt32 row = mono_metadata_token_index(token);
    if (fields == nullptr || row == 0 || row > UInt32(mono_table_info_get_rows(fields)))
        return false;
    return (mono_metadata_decode_row_col(fields, int(row - 1), MONO_FIELD_FLAGS) & MONO_FIELD_ATTR_STATIC) == 0;
}

bool MethodCannotThrow(MonoMethod* method)
{
    if (method == nullptr)
        return false;
    uint32_t implementationFlags = 0;
    const uint32_t flags = mono_method_get_flags(method, &implementationFlags);
    if ((flags & MONO_METHOD_ATTR_STATIC) != 0 || (implementationFlags & MONO_METHOD_IMPL_ATTR_SYNCHRONIZED) != 0)
        return false;
    // A method the runtime made (a wrapper) has no token of its own image,
    // and its IL's tokens are no metadata tokens.
    const uint32_t token = mono_method_get_token(method);
    if (mono_metadata_token_table(token) != MONO_TABLE_METHOD || mono_metadata_token_index(token) == 0)
        return false;
    MonoClass* klass = mono_method_get_class(method);
    if (klass == nullptr || mono_class_get_method_from_name(klass, ".cctor", 0) != nullptr)
        return false;
    MonoMethodHeader* header = mono_method_get_header(method);
    if (header == nullptr)
        return false;
    // The exception clauses need no look: a protected block is left only by
    // leave, endfinally, endfilter, throw or rethrow, and none of them passes
    // the body's check.
    uint32_t codeSize = 0;
    uint32_t maxStack = 0;
    const unsigned char* code = mono_method_header_get_code(header, &codeSize, &maxStack);
    MonoImage* image = mono_class_get_image(klass);
    const auto isInstanceField = [](void* context, UInt32 fieldToken)
    { return IsInstanceFieldToken(static_cast<MonoImage*>(context), fieldToken); };
    const bool cannotThrow = code != nullptr && image != nullptr &&
                             MethodBodyCannotThrow(std::span<const UInt8>(code, codeSize), isInstanceField, image);
    mono_metadata_free_mh(header);
    return cannotThrow;
}
