// The table of built-in byte blocks that the build generates from
// resources/ (names in upper case, in the order the build found them). Read
// only through files/resources.h.
#pragma once

struct RES_block {
    const char* name;           // stored name, upper case
    const unsigned char* data;  // first byte; one zero byte follows the block
    const int* size;            // byte count
};

extern const RES_block RES_blocks[];  // ended by a row with a null name
extern const int RES_block_count;
