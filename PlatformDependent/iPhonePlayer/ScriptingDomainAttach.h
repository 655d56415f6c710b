#pragma once

// Attaching threads other than the main one to the scripting runtime before
// they run managed code. The scripting host installs the attacher when its
// runtime starts; until then no thread is attached.

// Attaches the calling thread to domain and answers the attachment's handle.
typedef void* (*ScriptingDomainAttacher)(void* domain);
void SetScriptingDomainAttacher(ScriptingDomainAttacher attacher);

// On any thread but the main one (the main run loop's), attaches it to domain
// through the installed attacher and stores the handle in handle; on the main
// thread, or without an attacher, handle becomes null.
void AttachToScriptingDomainIfNeeded(void** handle, void* domain);
