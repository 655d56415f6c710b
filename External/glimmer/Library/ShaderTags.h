#pragma once

// Tag names and values ("Queue", "Transparent") interned into one
// process-wide table of integer IDs, compared without regard to ASCII case.
// IDs are 0, 1, 2... in order of first use. Main thread only.

#include <map>

// Tag-name id to tag-value id.
typedef std::map<int, int> TagMap;

int InternTag(const char* text);
// The text first interned for id, or "<unknown tag>".
const char* GetTagName(int id);
// Frees the table (shutdown); IDs start at 0 again afterwards.
void FreeShaderTags();
