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
// Installs AttachToScriptingDomain as the attacher through which threads the
// runtime did not create (the audio mixer) attach for a script call.
void InstallMonoScriptingDomainAttacher();
