// The file layer: numbers and their errors, opening with its fall-backs,
// reads that zero-fill past the end, closing, and deleting by pattern.
#include "files_fixture.h"

#include <cstring>
#include <vector>

namespace {

struct OpenCase {
    const char* what;
    std::string name;
    int32_t mode;
    int32_t number;
    uint32_t error;
};

TEST_F(FilesTest, OpenRefusesBadNumbersModesAndPaths) {
    // The "a folder" case names this directory, so it has to exist before the loop runs.
    mkdir("folder", 0755);
    const OpenCase cases[] = {
        {"file number 0", "a.bin", file_mode_binary, 0, 52},
        {"negative number", "a.bin", file_mode_binary, -1, 52},
        {"number past the last", "a.bin", file_mode_binary, file_number_max + 1, 52},
        {"a mode not built", "a.bin", file_mode_input, 1, 73},
        {"missing folder", "nowhere/a.bin", file_mode_binary, 1, 76},
        {"missing folder, old separators", "nowhere\\a.bin", file_mode_binary, 1, 76},
        {"a folder", "folder", file_mode_binary, 1, 70},
        {"a zero byte in the name", std::string("a\0b", 3), file_mode_binary, 1, 64},
    };
    // Every case is refused, so a.bin must never appear; that is checked once after the loop.
    for (const OpenCase& c : cases) {
        // Only the name, mode and number change between cases. The other arguments are 0 and false
        // in every open in this file.
        file_open(text(c.name), c.mode, 0, 0, c.number, 0, false);
        // take_error also clears the pending code. Without that, a leftover error would stop the
        // next case's open from doing anything, as NothingHappensWhileAnErrorIsPending shows.
        EXPECT_EQ(take_error(), c.error) << c.what;
        EXPECT_EQ(file_record(c.number), nullptr) << c.what;
    }
    EXPECT_FALSE(exists("a.bin"));
}

TEST_F(FilesTest, OpenCreatesAMissingFileAndRefusesANumberInUse) {
    file_open(text("new.bin"), file_mode_binary, 0, 0, 3, 0, false);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_TRUE(exists("new.bin"));
    const FileRecord* r = file_record(3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->readable, 1);
    EXPECT_EQ(r->writable, 1);
    EXPECT_EQ(r->mode, file_mode_binary);
    EXPECT_EQ(r->file_number, 3);
    // Opening number 3 grows the number table to 3 entries while 1 and 2 stay unused, so the
    // lowest free number is still 1.
    EXPECT_EQ(file_number_table_size(), 3);
    EXPECT_EQ(file_free_number(), 1);

    // The second open on number 3 fails with 55 before touching the disk, so other.bin is not
    // created.
    file_open(text("other.bin"), file_mode_binary, 0, 0, 3, 0, false);
    EXPECT_EQ(take_error(), 55u);
    EXPECT_FALSE(exists("other.bin"));
}

TEST_F(FilesTest, ReadOnlyFileFallsBackToReading) {
    // Refuses writing even to root, which reaches past file permissions.
    const char* path = "/sys/devices/system/cpu/online";
    if (!exists(path)) GTEST_SKIP() << path << " is missing";
    // Binary mode gets both reading and writing on a writable file. Here writing is refused, yet
    // the open still succeeds with a record that is readable only.
    file_open(text(path), file_mode_binary, 0, 0, 1, 0, false);
    ASSERT_EQ(take_error(), 0u);
    ASSERT_NE(file_record(1), nullptr);
    EXPECT_EQ(file_record(1)->readable, 1);
    EXPECT_EQ(file_record(1)->writable, 0);
    char first = 0;
    file_read(1, {&first, 1});
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(first, '0');
}

TEST_F(FilesTest, ReadsAdvanceAndFillWithZerosPastTheEnd) {
    write_file("data.bin", "ABCDEF");
    file_open(text("data.bin"), file_mode_binary, 0, 0, 1, 0, false);
    ASSERT_EQ(take_error(), 0u);
    char buf[4];
    file_read(1, {buf, 4});
    EXPECT_EQ(std::string(buf, 4), "ABCD");
    EXPECT_EQ(file_record(1)->at_end, 0);
    // Filling with '#' first shows that the bytes past the end are written as zeros rather than
    // left as they were.
    memset(buf, '#', 4);
    file_read(1, {buf, 4});
    EXPECT_EQ(std::string(buf, 4), std::string("EF\0\0", 4));
    EXPECT_EQ(file_record(1)->at_end, 1);
    // The position stops at the file's length, 6, although 8 bytes were asked for in all.
    EXPECT_EQ(file_record(1)->position, 6u);

    // A position is 1-based and moves the next read too.
    file_get(1, 2, true, {buf, 2});
    EXPECT_EQ(std::string(buf, 2), "BC");
    EXPECT_EQ(file_record(1)->at_end, 0);
    // Position 0 with the flag false carries on from where the last get ended. Position 2 is index
    // 1 and two bytes were read, so the next byte is index 3, 'D'.
    file_get(1, 0, false, {buf, 1});
    EXPECT_EQ(buf[0], 'D');
    // With the flag true, position 0 asks for byte 0 in 1-based counting and gives error 63.
    file_get(1, 0, true, {buf, 1});
    EXPECT_EQ(take_error(), 63u);

    // Every read is error 52 on a number that is not open.
    file_read(2, {buf, 1});
    EXPECT_EQ(take_error(), 52u);
    file_get(2, 0, false, {buf, 1});
    EXPECT_EQ(take_error(), 52u);
}

// Reads of every size, forwards and back, across the bytes read ahead: each
// one gives exactly the file's bytes at its place.
TEST_F(FilesTest, ReadsOfAnySizeGiveTheFilesBytesInPlace) {
    std::string content(20000, '\0');
    // Mixing i*7 with i/251 stops the bytes from repeating with a short period, so a read from the
    // wrong offset shows up as a mismatch. For example, i = 251 gives 1758 & 255 = 222.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char((i * 7 + i / 251) & 0xFF);
    write_file("big.bin", content);
    file_open(text("big.bin"), file_mode_binary, 0, 0, 1, 0, false);
    ASSERT_EQ(take_error(), 0u);
    const struct {
        int64_t position;  // 0: where the last read ended
        uint64_t length;
    } reads[] = {{0, 3},     {0, 4090},   {0, 10}, {0, 5000}, {2, 8},    {0, 4096},
                 {19990, 4}, {100, 9000}, {0, 1},  {0, 4100}, {0, 6000}, {15000, 5000}};
    uint64_t at = 0;
    for (const auto& r : reads) {
        // A nonzero position is 1-based, so position 2 starts at index 1. Zero keeps at where the
        // previous read ended.
        if (r.position) at = uint64_t(r.position - 1);
        std::string got(r.length, '#');
        // The flag is true only for a given position; position 0 without it means carry on.
        file_get(1, r.position, r.position != 0, {got.data(), r.length});
        ASSERT_EQ(take_error(), 0u);
        EXPECT_EQ(got, content.substr(at, r.length)) << "at " << at << ", " << r.length << " bytes";
        at += r.length;
    }
}

TEST_F(FilesTest, ScreenDeviceHasNoFileAndCannotBeRead) {
    // The name in mixed case still opens the screen device, and no file is created in the scratch
    // folder.
    file_open(text("sCrN:"), file_mode_binary, 0, 0, 1, 0, false);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(file_record(1)->is_screen_device, 1);
    EXPECT_TRUE(listing(".").empty());
    char c;
    file_read(1, {&c, 1});
    EXPECT_EQ(take_error(), 75u);
    file_close(1);
    EXPECT_EQ(file_record(1), nullptr);
}

TEST_F(FilesTest, CloseFreesTheNumberAndTheRecordIsReusedFirst) {
    // Each open takes number n, so 1 to 3 are in use and 4 is the lowest free number.
    for (int32_t n = 1; n <= 3; ++n) file_open(text("f" + std::to_string(n)), file_mode_binary, 0, 0, n, 0, false);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(file_free_number(), 4);
    const FileRecord* second = file_record(2);
    // The serial is copied now because the record's storage is reused by the next open.
    const uint64_t serial = second->serial;
    file_close(2);
    EXPECT_EQ(file_free_number(), 2);
    file_open(text("again"), file_mode_binary, 0, 0, 7, 0, false);
    // Pointer equality shows that the closed record's storage was handed out again. The larger
    // serial tells the new use from the old one.
    EXPECT_EQ(file_record(7), second) << "the released record comes back first";
    EXPECT_GT(file_record(7)->serial, serial);
    EXPECT_EQ(file_number_table_size(), 7);

    file_close_all();
    for (int32_t n = 1; n <= 7; ++n) EXPECT_EQ(file_record(n), nullptr);
    EXPECT_EQ(file_free_number(), 1);
}

TEST_F(FilesTest, NothingHappensWhileAnErrorIsPending) {
    // With 5 pending, every call below must do nothing and leave 5 in place for take_error to
    // return.
    PendingError.store(5);
    // While an error is pending, file_free_number gives 0 instead of a number.
    EXPECT_EQ(file_free_number(), 0);
    file_open(text("x.bin"), file_mode_binary, 0, 0, 1, 0, false);
    EXPECT_FALSE(exists("x.bin"));
    write_file("y.tmp", "y");
    EXPECT_EQ(file_kill(text("*.tmp")), 0);
    EXPECT_TRUE(exists("y.tmp"));
    EXPECT_EQ(take_error(), 5u);
}

// The pattern, the count file_kill returns, the error expected, and the names left at the top of
// the scratch folder.
struct KillCase {
    const char* pattern;
    int32_t deleted;
    uint32_t error;
    std::set<std::string> left;
};

TEST_F(FilesTest, KillDeletesMatchingPlainFilesOnly) {
    const KillCase cases[] = {
        {"*.tmp", 2, 0, {"c.txt", "d.tmp", "sub"}},
        {"?.txt", 1, 0, {"a.tmp", "b.tmp", "d.tmp", "sub"}},
        {"*.*", 3, 0, {"d.tmp", "sub"}},
        {"sub/*.tmp", 1, 0, {"a.tmp", "b.tmp", "c.txt", "d.tmp", "sub"}},
        {"sub\\*.tmp", 1, 0, {"a.tmp", "b.tmp", "c.txt", "d.tmp", "sub"}},
        {"*.none", 0, 53, {"a.tmp", "b.tmp", "c.txt", "d.tmp", "sub"}},
        {"d.tmp", 0, 53, {"a.tmp", "b.tmp", "c.txt", "d.tmp", "sub"}},  // a folder
        {"gone/*.tmp", 0, 53, {"a.tmp", "b.tmp", "c.txt", "d.tmp", "sub"}},
    };
    for (const KillCase& c : cases) {
        std::system("rm -rf ./*");
        for (const char* name : {"a.tmp", "b.tmp", "c.txt", "sub/e.tmp"}) {
            // sub has to exist before sub/e.tmp can be written. The folder d.tmp matches *.tmp but
            // is never deleted.
            mkdir("sub", 0755);
            mkdir("d.tmp", 0755);
            write_file(name, name);
        }
        // Patterns naming sub, with either separator, delete only e.tmp, which a listing of "."
        // does not show.
        EXPECT_EQ(file_kill(text(c.pattern)), c.deleted) << c.pattern;
        // Deleting nothing gives 53, whether no name matches, only a folder matches, or the
        // pattern's folder is missing.
        EXPECT_EQ(take_error(), c.error) << c.pattern;
        EXPECT_EQ(listing("."), c.left) << c.pattern;
    }
    // The last case rebuilt the tree and deleted nothing, so e.tmp is in place.
    EXPECT_TRUE(exists("sub/e.tmp"));
}

}  // namespace
