#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Threads the runtime did not create attach through a table of at most four
// threads, attachments nested and counted, under one mutex. A thread is
// found in the whole table before a free entry is claimed, so one thread
// never holds two entries.

// The calling thread's identity token when it is (now) attached; null when
// four other threads hold the table.
void* AttachToScriptingDomain(MonoDomain* domain);
// One attachment less; the last one detaches the thread from the runtime.
// False when the calling thread has no entry.
bool DetachFromScriptingDomain();
// The number of attachments of the calling thread (0 without an entry).
int GetScriptingAttachCount();
// An attached thread that waits outside the runtime between its calls into it
// (the audio mixer between blocks) stays attached inside a GC-safe region:
// the collector neither waits for it nor lets it touch managed memory there.
// Enter gives the region's cookie; Leave takes it back before the thread calls
// into the runtime again or detaches. The cookie is null where the runtime
// suspends threads preemptively and needs no region.
void* EnterScriptingSafeRegion();
void LeaveScriptingSafeRegion(void* cookie);
// Installs AttachToScriptingDomain as the attacher through which threads the
// runtime did not create (the audio mixer) attach for a script call.
void InstallMonoScriptingDomainAttacher();
