// Reading only regular files without blocking, and writing by a new file
// renamed into place.
#include "platform/safe_file.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headless_allegro.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; i++) b[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return b;
}

// The names in the working directory, so a test sees anything left behind.
// In the child: both ways of writing fail once the file outgrows the limit,
// and leave no open stream or new file behind.
void write_past_the_limit() {
    limit_file_size(1000);
    const Bytes big = pattern(100000);
    bool written = write_replacing_file("out.bin", big.data(), big.size());
    ReplacingFile file;
    if (!replacing_file_open(&file, "out.bin", "wb")) _exit(4);
    fwrite(big.data(), 1, big.size(), file.stream);  // buffered: fails at the commit
    bool committed = replacing_file_commit(&file);
    _exit(written || committed || file.stream || !file.temp_path.empty() ? 1 : 0);
}

mode_t mode_of(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return 0;
    return st.st_mode;
}

class SafeFileTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(temp_dir_enter(&dir_, "tolvex_safe_")); }
    void TearDown() override { EXPECT_TRUE(temp_dir_remove(&dir_)); }
    TempDir dir_;
};

// --- Reading -----------------------------------------------------------------

TEST_F(SafeFileTest, RegularFilesAndLinksToThemAreRead) {
    const Bytes data = pattern(3 * 65536 + 17);  // several read chunks and a rest
    ASSERT_TRUE(write_file("file.bin", data));
    ASSERT_EQ(symlink("file.bin", "link.bin"), 0);
    ASSERT_TRUE(write_file("empty.bin", {}));
    for (const char* name : {"file.bin", "link.bin"}) {
        FILE* f = open_regular_file(name, "rb");
        ASSERT_NE(f, nullptr) << name;
        Bytes got(data.size() + 1);
        EXPECT_EQ(fread(got.data(), 1, got.size(), f), data.size()) << name;
        got.resize(data.size());
        EXPECT_EQ(got, data) << name;
        fclose(f);

        Bytes all;
        EXPECT_TRUE(read_regular_file(name, &all, data.size())) << name;
        EXPECT_EQ(all, data) << name;
    }
    Bytes none = {1};
    EXPECT_TRUE(read_regular_file("empty.bin", &none, 0));
    EXPECT_TRUE(none.empty());
}

// Each of these would block the open (a FIFO without a writer) or feed the
// reads without end (/dev/zero) if it were opened as a file; the test hangs
// if the open blocks.
TEST_F(SafeFileTest, EverythingButARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("dir", 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero"), 0);
    ASSERT_EQ(symlink("fifo", "fifo_link"), 0);
    ASSERT_EQ(symlink("missing", "dangling"), 0);
    struct Case {
        const char* path;
        int error;
    };
    const Case cases[] = {
        {"fifo", EINVAL}, {"fifo_link", EINVAL}, {"zero", EINVAL},    {"/dev/null", EINVAL},
        {"dir", EISDIR},  {".", EISDIR},         {"missing", ENOENT}, {"dangling", ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(open_regular_file(c.path, "rb"), nullptr) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        Bytes bytes = {1, 2, 3};
        EXPECT_FALSE(read_regular_file(c.path, &bytes, 1 << 20)) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

TEST_F(SafeFileTest, ReadingStopsAtTheLimit) {
    const Bytes data = pattern(65536 + 1);
    ASSERT_TRUE(write_file("file.bin", data));
    Bytes bytes;
    EXPECT_TRUE(read_regular_file("file.bin", &bytes, data.size()));
    EXPECT_EQ(bytes, data);
    errno = 0;
    EXPECT_FALSE(read_regular_file("file.bin", &bytes, data.size() - 1));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.empty());
}

// --- Writing -----------------------------------------------------------------

TEST_F(SafeFileTest, WriteCreatesOrReplacesTheFile) {
    const Bytes first = pattern(5000), second = pattern(10);
    ASSERT_TRUE(write_replacing_file("out.bin", first.data(), first.size()));
    EXPECT_EQ(read_text("out.bin"), std::string(first.begin(), first.end()));
    ASSERT_TRUE(write_replacing_file("out.bin", second.data(), second.size()));
    EXPECT_EQ(read_text("out.bin"), std::string(second.begin(), second.end()));
    ASSERT_TRUE(write_replacing_file("out.bin", nullptr, 0));
    EXPECT_EQ(read_text("out.bin"), "");
    // The new file is made beside its target, in the target's directory.
    ASSERT_EQ(mkdir("sub", 0700), 0);
    ASSERT_TRUE(write_replacing_file("sub/in.bin", second.data(), second.size()));
    EXPECT_EQ(read_text("sub/in.bin"), std::string(second.begin(), second.end()));
    EXPECT_EQ(directory_entries(), (std::set<std::string>{"out.bin", "sub"}));
    EXPECT_EQ(directory_entries("sub"), (std::set<std::string>{"in.bin"}));
}

TEST_F(SafeFileTest, LinkAtTheNameIsReplacedNotFollowed) {
    ASSERT_TRUE(write_file("target.txt", {'o', 'l', 'd'}));
    ASSERT_EQ(symlink("target.txt", "out.txt"), 0);
    ASSERT_EQ(symlink("victim.txt", "dangling.txt"), 0);
    const char text[] = "new";
    ASSERT_TRUE(write_replacing_file("out.txt", text, 3));
    ASSERT_TRUE(write_replacing_file("dangling.txt", text, 3));
    for (const char* name : {"out.txt", "dangling.txt"}) {
        EXPECT_TRUE(S_ISREG(mode_of(name))) << name;
        EXPECT_EQ(read_text(name), "new") << name;
    }
    EXPECT_EQ(read_text("target.txt"), "old");
    EXPECT_EQ(mode_of("victim.txt"), 0u);  // not created through the link
}

TEST_F(SafeFileTest, FailedWriteLeavesTheTargetAndNoNewFile) {
    ASSERT_EQ(mkdir("dir.txt", 0700), 0);
    ASSERT_TRUE(write_file("dir.txt/inside", {'x'}));
    const std::set<std::string> before = directory_entries();
    const char text[] = "new";
    // A directory at the name: the rename fails after the write.
    EXPECT_FALSE(write_replacing_file("dir.txt", text, 3));
    EXPECT_TRUE(S_ISDIR(mode_of("dir.txt")));
    EXPECT_EQ(read_text("dir.txt/inside"), "x");
    // A missing directory: nothing can be created.
    EXPECT_FALSE(write_replacing_file("nowhere/out.txt", text, 3));
    EXPECT_EQ(directory_entries(), before);
}

// A write that runs out of room (the file size limit stands in for a full
// disk) fails at the commit; run in a child so the limit stays there.
TEST_F(SafeFileTest, WriteErrorLeavesTheOldFile) {
    ASSERT_TRUE(write_file("out.bin", {'o', 'l', 'd'}));
    const std::set<std::string> before = directory_entries();
    EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text("out.bin"), "old");
    EXPECT_EQ(directory_entries(), before);
}

TEST_F(SafeFileTest, AbortLeavesTheTargetAndNoNewFile) {
    ASSERT_TRUE(write_file("out.bin", {'o', 'l', 'd'}));
    ReplacingFile file;
    ASSERT_TRUE(replacing_file_open(&file, "out.bin", "w"));
    fputs("new", file.stream);
    EXPECT_EQ(directory_entries().size(), 2u);  // the new file, beside the target
    replacing_file_abort(&file);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(read_text("out.bin"), "old");
    EXPECT_EQ(directory_entries(), (std::set<std::string>{"out.bin"}));
    EXPECT_FALSE(replacing_file_commit(&file));  // nothing left to commit
    EXPECT_EQ(read_text("out.bin"), "old");
}

TEST_F(SafeFileTest, LongNamesStillGetANewFileBesideThem) {
    const std::string name(250, 'n');  // no room for a prefix and suffix around it
    const char text[] = "new";
    ASSERT_TRUE(write_replacing_file(name.c_str(), text, 3));
    EXPECT_EQ(read_text(name), "new");
    EXPECT_EQ(directory_entries(), (std::set<std::string>{name}));
}

int refuse_chmod(int, mode_t) {
    errno = EPERM;
    return -1;
}

// A new name, or a link there, gets what fopen's "w" gives a new file: 0666
// less the umask. A regular file at the name passes on its own permission
// bits, whatever the umask, as overwriting it in place would keep them; where
// the file system refuses that, the file is written all the same and stays
// private.
TEST_F(SafeFileTest, PermissionsComeFromTheReplacedFileOrTheUmask) {
    struct Case {
        const char* label;
        const char* standing;  // "none", "file" or "link"
        mode_t file_mode;
        mode_t mask;
        bool chmod_refused;
        mode_t expected;
    } cases[] = {
        {"new name, umask 022", "none", 0, 022, false, 0644},
        {"new name, umask 077", "none", 0, 077, false, 0600},
        {"new name, umask 0", "none", 0, 0, false, 0666},
        {"private file, umask 0", "file", 0600, 0, false, 0600},
        {"group file, umask 077", "file", 0640, 077, false, 0640},
        {"open file, umask 022", "file", 0666, 022, false, 0666},
        {"executable file", "file", 0750, 022, false, 0750},
        {"link to a private file", "link", 0600, 027, false, 0640},
        {"open file, chmod refused", "file", 0666, 0, true, 0600},
        {"executable file, chmod refused", "file", 0755, 022, true, 0600},
        {"new name, chmod refused", "none", 0, 022, true, 0644},  // needs none
    };
    const mode_t saved = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        new_file_chmod = c.chmod_refused ? refuse_chmod : fchmod;
        unlink("out.bin");
        unlink("target.bin");
        const char* target = "out.bin";
        if (strcmp(c.standing, "link") == 0) {
            ASSERT_EQ(symlink("target.bin", "out.bin"), 0);
            target = "target.bin";
        }
        if (strcmp(c.standing, "none") != 0) {
            ASSERT_TRUE(write_file(target, {'o'}));
            ASSERT_EQ(chmod(target, c.file_mode), 0);
        }
        umask(c.mask);
        const char text[] = "x";
        EXPECT_TRUE(write_replacing_file("out.bin", text, 1));
        EXPECT_EQ(read_text("out.bin"), "x");
        EXPECT_TRUE(S_ISREG(mode_of("out.bin")));
        EXPECT_EQ(mode_of("out.bin") & 07777, c.expected) << std::oct << mode_of("out.bin");
        EXPECT_EQ(umask(c.mask), c.mask);  // left as it was
        if (strcmp(c.standing, "link") == 0) {
            EXPECT_EQ(mode_of("target.bin") & 07777, c.file_mode);
        }
        EXPECT_EQ(directory_entries().size(), strcmp(c.standing, "link") == 0 ? 2u : 1u);
    }
    new_file_chmod = fchmod;
    umask(saved);
}

// In the child, as a user who may not write the file (root gives up its
// rights first: it may write any file, as with "w"): every way of writing is
// refused with access's answer, before anything is created.
void write_a_read_only_file() {
    become_unprivileged();
    const char text[] = "new";
    errno = 0;
    if (write_replacing_file("locked.txt", text, 3)) _exit(1);
    if (errno != EACCES) _exit(2);
    ReplacingFile file;
    if (replacing_file_open(&file, "locked.txt", "w")) _exit(3);
    BITMAP* picture = create_bitmap(4, 4);
    if (picture == nullptr || save_bmp_replacing("locked.txt", picture, nullptr) == 0) _exit(4);
    _exit(0);
}

TEST_F(SafeFileTest, FileTheUserMayNotWriteIsRefusedAndKept) {
    if (!can_become_unprivileged()) GTEST_SKIP() << no_unprivileged_user;
    start_headless_allegro();
    ASSERT_TRUE(write_file("locked.txt", {'o', 'l', 'd'}));
    ASSERT_EQ(chmod("locked.txt", 0444), 0);
    // The directory is open to all, so only the file's own bits can refuse.
    ASSERT_EQ(chmod(".", 0777), 0);
    const std::set<std::string> before = directory_entries();
    EXPECT_EXIT(write_a_read_only_file(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text("locked.txt"), "old");
    EXPECT_EQ(mode_of("locked.txt") & 07777, 0444u);
    EXPECT_EQ(directory_entries(), before);
    // Root may write it, as it could with "w", and it stays read-only.
    if (geteuid() == 0) {
        const char text[] = "new";
        EXPECT_TRUE(write_replacing_file("locked.txt", text, 3));
        EXPECT_EQ(read_text("locked.txt"), "new");
        EXPECT_EQ(mode_of("locked.txt") & 07777, 0444u);
    }
}

// --- Pictures ----------------------------------------------------------------

class SafeBitmapTest : public SafeFileTest {
   protected:
    void SetUp() override {
        SafeFileTest::SetUp();
        start_headless_allegro();
        picture_ = create_bitmap(16, 8);
        ASSERT_NE(picture_, nullptr);
        clear_to_color(picture_, 3);
        putpixel(picture_, 5, 2, 200);
        for (int i = 0; i < 256; i++) palette_[i] = RGB{static_cast<unsigned char>(i / 4), 0, 7, 0};
    }
    void TearDown() override {
        destroy_bitmap(picture_);
        SafeFileTest::TearDown();
    }
    void expect_picture(const char* name) {
        PALETTE pal;
        BITMAP* saved = load_bmp(name, pal);
        ASSERT_NE(saved, nullptr) << name;
        EXPECT_EQ(saved->w, 16);
        EXPECT_EQ(saved->h, 8);
        EXPECT_EQ(getpixel(saved, 5, 2), 200);
        EXPECT_EQ(getpixel(saved, 0, 0), 3);
        EXPECT_EQ(pal[200].r, 50);
        destroy_bitmap(saved);
    }
    BITMAP* picture_ = nullptr;
    PALETTE palette_;
};

TEST_F(SafeBitmapTest, SavesThePictureOverAFileOrALink) {
    ASSERT_TRUE(write_file("target.bmp", {'o', 'l', 'd'}));
    ASSERT_EQ(symlink("target.bmp", "link.bmp"), 0);
    ASSERT_TRUE(write_file("old.bmp", {'o', 'l', 'd'}));
    for (const char* name : {"new.bmp", "old.bmp", "link.bmp"}) {
        EXPECT_EQ(save_bmp_replacing(name, picture_, palette_), 0) << name;
        EXPECT_TRUE(S_ISREG(mode_of(name))) << name;
        expect_picture(name);
    }
    EXPECT_EQ(read_text("target.bmp"), "old");
    EXPECT_EQ(directory_entries(),
              (std::set<std::string>{"new.bmp", "old.bmp", "link.bmp", "target.bmp"}));
}

TEST_F(SafeBitmapTest, FailedSaveLeavesTheOldFile) {
    ASSERT_EQ(mkdir("dir.bmp", 0700), 0);
    ASSERT_TRUE(write_file("old.bmp", {'o', 'l', 'd'}));
    const std::set<std::string> before = directory_entries();
    EXPECT_NE(save_bmp_replacing("dir.bmp", picture_, palette_), 0);
    EXPECT_NE(save_bmp_replacing("nowhere/pic.bmp", picture_, palette_), 0);
    EXPECT_TRUE(S_ISDIR(mode_of("dir.bmp")));
    // Running out of room half-way through the picture.
    BITMAP* big = create_bitmap(384, 224);
    ASSERT_NE(big, nullptr);
    clear_to_color(big, 1);
    EXPECT_EXIT(
        {
            limit_file_size(10000);
            _exit(save_bmp_replacing("old.bmp", big, palette_) != 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    destroy_bitmap(big);
    EXPECT_EQ(read_text("old.bmp"), "old");
    EXPECT_EQ(directory_entries(), before);
}

}  // namespace
