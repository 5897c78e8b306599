// Small text routines shared by several modules: digit reading, the
// case-insensitive order of folder listings, replace-all, numbered file
// names, float formatting, and the conversions between the program's UTF-8
// strings and UTF-16. No state; any thread (`STR_next_numbered_file` looks
// at the file system and runs on the main thread).
#pragma once

#include <string>

// "+" gives 1, "-" gives -1, "0".."9" give 0..9, any other byte 0.
int STR_digit_value(const char* c);

// True when `s` is not empty and holds only "0".."9", "+" and "-".
bool STR_is_signed_digits(const std::string& s);

// `out` := `value` (widened to double) formatted through the printf
// `format`, which takes exactly one floating-point argument; returns out.
std::string& STR_format_float(std::string& out, const char* format, float value);

// Byte order with ASCII letters folded to lower case; a proper prefix is
// less than the longer text; equal ranges give false.
bool STR_nocase_less(const char* begin1, const char* end1, const char* begin2, const char* end2);

// Replaces every `pattern` in `text` by `replacement`, scanning again from
// the start of each inserted replacement; when the replacement itself holds
// the pattern the scan goes on after it, so the call always ends. An empty
// pattern does nothing.
void STR_replace_all(std::string& text, const std::string& pattern, const std::string& replacement);

// `out` := the first name `base` + "_N" + `ext` (N = 1, 2, ...) that names no
// readable file; a base ending in a dot and three bytes loses them first.
// A base of 500 bytes or more raises the fatal "String too long!" alert.
void STR_next_numbered_file(const std::string& base, const std::string& ext, std::string& out);

// Accepts a text and does nothing; nothing in this program calls it.
void STR_no_op(const std::string& text);

// `out` := UTF-16 of the UTF-8 `in`. Never fails: broken input follows the
// decoder's rule (platform/plat_utf8.h), each byte that begins no
// well-formed sequence gives one U+FFFD, so no lone surrogate comes out.
void UTF_8_to_16(const std::string& in, std::u16string& out);

// `out` := UTF-8 of the UTF-16 `in`. Never fails: lone surrogates (a high
// one not followed by a low one, a low one on its own) are encoded as
// three bytes each, and the unit after a lone high one is kept.
void UTF_16_to_8(const std::u16string& in, std::string& out);
