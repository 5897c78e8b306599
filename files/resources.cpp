// Lookup of the built-in resources by case-free name.
#include "files/resources.h"

#include <cstring>

#include "files/resources_table.h"

static const char res_prefix[] = "RESOURCE:";

static char res_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool RES_strip_prefix(std::string& path)
{
    const size_t n = sizeof res_prefix - 1;
    if (path.size() < n || path.compare(0, n, res_prefix) != 0)
        return false;
    path.erase(0, n);
    return true;
}

// Table names are stored in upper case, so folding the request alone is enough: "fonts/a.ttf" is
// compared as "FONTS/A.TTF". Bytes outside a to z pass through unchanged. The scan is linear up to
// the null-name row, and the first match wins.
const unsigned char* RES_load(const std::string& name, int& size)
{
    std::string upper = name;
    for (char& c : upper)
        c = res_upper(c);
    for (const RES_block* b = RES_blocks; b->name != nullptr; ++b) {
        if (upper == b->name) {
            // Written only on a match, so a failed lookup leaves the caller's size alone.
            size = *b->size;
            return b->data;
        }
    }
    return nullptr;
}

int RES_count()
{
    return RES_block_count;
}

const char* RES_name_at(int index)
{
    return RES_blocks[index].name;
}
