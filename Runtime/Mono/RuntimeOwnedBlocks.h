#pragma once

// Under LeakSanitizer: from here on, every block the managed runtime's own
// code allocates is marked as one the checker does not report, as it is
// made. The runtime keeps much of what it allocates to the end of the
// process, often pointed at only from its managed heap and its compiled code,
// which the checker does not scan. A block is the runtime's when the function
// that called the allocator is in the runtime's library, unless it was made
// inside one of the runtime's calls that hand their result to the caller to
// free (a converted string, a parsed name): such a block is the caller's, and
// so is every block that code outside the runtime allocates itself, wherever
// it was called from (an internal call from a script, a finalizer, a thread
// the runtime started). Called once the runtime's library is loaded;
// further calls do nothing; nothing without LeakSanitizer.
void IgnoreBlocksTheRuntimeKeeps();
