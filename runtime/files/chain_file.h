// The chain file a chaining program leaves for the program it starts: the
// tagged command line that names it, and the words of its format. Both the
// reading side (chain_check) and the writing side (tools/chainfile) use these.
//
// All words are 32-bit little-endian:
//   format word (512), path length N, N bytes of the folder to change to,
//   the screen-state sections, each starting with its tag, in this order:
//     256 mode [258 columns rows]   the screen mode, then its text grid
//     257 mode width height         an image of the program's as the screen
//     259 font                      the font of the destination
//     260 page pixels record        repeated: a page's pixels and its record
//     261 active visual             the active and visual pages
//     262 colours x 256             the palette of page 0
//   the end marker (511, or any tag out of order), then the end word (0).
#pragma once

#include <cstdint>

// The command line ends with the tag and the 12-character file name
// "chain" + three characters + ".tmp".
constexpr char chain_tag[] = "(unique-tag:=/@*$+-)";
constexpr int32_t chain_tag_length = 20;
constexpr int32_t chain_name_length = 12;
constexpr int32_t chain_suffix_length = chain_tag_length + chain_name_length;

constexpr uint32_t chain_format_word = 512;
constexpr uint32_t chain_tag_mode = 256;
constexpr uint32_t chain_tag_image = 257;
constexpr uint32_t chain_tag_text_size = 258;
constexpr uint32_t chain_tag_font = 259;
constexpr uint32_t chain_tag_page = 260;
constexpr uint32_t chain_tag_pages = 261;
constexpr uint32_t chain_tag_palette = 262;
constexpr uint32_t chain_end_marker = 511;

// The folder path must fit the 4096-byte buffer with its terminator.
constexpr int32_t chain_path_max = 4095;
// The most storage one restored page may take: a 32-bit screen of 3840 x
// 2160 fits; a file asking for more is refused before anything is made.
constexpr uint64_t chain_page_bytes_max = 32u << 20;
