#pragma once

// The networking tests record log lines with the shared recorder.

#include "Tests/Support/LogCapture.h"

namespace NetworkTestLog
{
using namespace TestLog;
using LogEntry = LoggedEntry;
} // namespace NetworkTestLog
