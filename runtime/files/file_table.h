// The file layer's state, shared by the files of this folder only: the
// file-number table and the records of open files.
#pragma once

#include <cstdint>
#include <string>

struct FileRecord {
    uint64_t serial;  // one per opening, from a process-wide counter
    uint8_t in_use;
    uint8_t readable;
    uint8_t writable;
    uint8_t share_no_read;
    uint8_t share_no_write;
    uint64_t position;  // byte offset of the next read
    uint8_t at_end;     // the last read ran past the end of the file
    int32_t file_number;
    uint8_t mode;  // 1 random, 2 binary, 3 input, 4 output (append too)
    uint64_t record_length;
    void* record_buffer;  // random mode only
    uint8_t is_screen_device;
};

// Bytes read ahead of the program's reads, so that a run of small reads
// (the chain file's words) costs one system call, not one each.
constexpr uint32_t read_ahead_bytes = 4096;
struct ReadAhead {
    uint64_t start;   // file offset of bytes[0]
    uint32_t length;  // bytes held
    uint8_t* bytes;   // read_ahead_bytes long once a read needed it
};

// The record of an open file number, or null.
FileRecord* file_record(int32_t number);
// The operating-system handle of an open record (-1 for the screen device).
int32_t file_handle(const FileRecord& record);
// The read-ahead bytes of an open record.
ReadAhead& file_read_ahead(const FileRecord& record);
// A fresh record entered under number, or null when the tables cannot grow.
FileRecord* file_record_add(int32_t number, int32_t handle);
// Closes the handle and releases the record and its number.
void file_record_close(int32_t number);
// The size of the file-number table: the highest number ever used.
int32_t file_number_table_size();
// Deletes exactly the file named (no wildcards); raises the delete error of
// file_kill when it cannot.
void file_delete_exact(const std::string& name);
