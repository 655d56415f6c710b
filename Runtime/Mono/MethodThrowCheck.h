#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <span>

// Whether a method certainly throws nothing, read from its IL. A method that
// cannot throw is never on the stack when an exception is raised, so it needs
// no frame of its own for the exception's file and line, and the runtime may
// inline it. The answer errs on "can throw": anything not recognised counts.

// The body (the IL after the method header) of an instance method is a run
// of instructions none of which can throw: arguments, locals, constants, dup
// and pop; arithmetic, shifts, comparisons and conversions without overflow
// checks, and neither div nor rem; ldfld and stfld on this (argument 0, never
// null in an instance call) of a field isInstanceField accepts (given context
// and the instruction's metadata token); forward branches, plain or conditional,
// taken on an empty stack to an instruction that decoding reaches on an
// empty stack; and ret last. Anything else fails: a call, an allocation, an
// array element, a field of another object, a static field, an address, a
// cast, throw, switch, leave, a back edge. Branches are taken because the
// compiler's debug build returns every value through a local and a branch
// (any property getter) and an if is short; forward only, on an empty stack,
// so that one pass sees each instruction with the one stack it can have.
// Decoding stops at the first instruction that fails; the code is never read
// past its size. Nothing is allocated: the runtime may compile in a steady
// frame.
typedef bool (*InstanceFieldTest)(void* context, UInt32 token);
bool MethodBodyCannotThrow(std::span<const UInt8> code, InstanceFieldTest isInstanceField, void* context);

// The same for a method of a loaded assembly: an instance method of the
// assembly's own metadata, not synchronized, of a class without a static
// constructor (calling an instance method or constructor of a value type may
// run it), whose IL passes MethodBodyCannotThrow with the instance fields of
// the method's image (IsInstanceFieldToken). False for null, a static
// method, a method the runtime made (a wrapper) and a method without IL. Safe
// on any thread attached to the runtime, also while the runtime compiles.
bool MethodCannotThrow(MonoMethod* method);
// The token names a row of the image's own field table that is not static.
bool IsInstanceFieldToken(MonoImage* image, UInt32 token);
