#pragma once

// Counts the managed runtime's allocations by class, through the runtime's
// allocation profiling: every managed object made while counting, on any
// thread, whatever made it (scripts, the engine's bindings, the runtime).
// The engine's own allocation counts see native memory only; this sees what
// the garbage collector will have to collect.
//
// The profiling has to be switched on before the managed runtime starts: the
// runtime builds its allocation paths once. It slows every managed allocation
// of the process a little, counting or not, so a benchmark that compares
// times runs both sides of a comparison with it.

#include <cstdint>
#include <initializer_list>
#include <string>

typedef struct _MonoClass MonoClass;

class ManagedAllocationCounter
{
public:
    // Switches the runtime's allocation profiling on; false when the runtime
    // has started already (the profiling is then off for the process).
    static bool Install();
    static bool IsInstalled();

    // Counting from zero until Stop.
    static void Start();
    static void Stop();

    static std::uint64_t Total();
    static std::uint64_t CountOf(MonoClass* klass);
    // Allocations of every class but the listed ones.
    static std::uint64_t CountExcept(std::initializer_list<MonoClass*> classes);
    // "<class> x<count>" per class, most first, for messages.
    static std::string Describe();

    // The class of one-dimensional arrays of the named class (null when the
    // class is not found).
    static MonoClass* ArrayClassOf(const char* assembly, const char* nameSpace, const char* name);
};
