// Built-in resources: every file of resources/ (and the two DejaVu fonts)
// is compiled into the program as a read-only byte block named in upper
// case. A path names a resource when it begins with exactly "RESOURCE:";
// the name after it is looked up without regard to ASCII case. The blocks
// live for the whole process; nobody frees them. Any thread.
#pragma once

#include <string>

// Removes a leading "RESOURCE:" (case-sensitive) and returns true; else
// leaves `path` unchanged and returns false.
bool RES_strip_prefix(std::string& path);

// The bytes of resource `name` (no prefix) and, through `size`, their
// count; null when there is none, leaving `size` unchanged.
const unsigned char* RES_load(const std::string& name, int& size);

// The number of built-in resources and the stored (upper-case) name of
// resource `index` (below the count).
int RES_count();
const char* RES_name_at(int index);
