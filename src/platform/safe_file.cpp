#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

FILE* open_regular_file(const char* path, const char* mode) {
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // The descriptor, not the name, decides: the name may change meanwhile.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    if (!f) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

bool read_regular_file(const char* path, std::vector<uint8_t>* bytes, size_t limit) {
    bytes->clear();
    FILE* f = open_regular_file(path, "rb");
    if (!f) return false;
    // Read to the end rather than trusting the size: the file may change
    // meanwhile, and the limit keeps a growing one from taking all memory.
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = fread(chunk, 1, sizeof chunk, f);
        if (got > limit - bytes->size()) {
            errno = EFBIG;
            ok = false;
            break;
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            if (ferror(f)) ok = false;
            break;
        }
    }
    if (fclose(f) != 0) ok = false;
    if (!ok) bytes->clear();
    return ok;
}

namespace {

// The directory part of path with its slash ("" for a bare name).
std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Six letters or digits for a new file's name, so that two writers (or a
// name left behind by a crash) do not meet.
std::string random_suffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter;
    uint8_t bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        uint64_t mix = static_cast<uint64_t>(time(nullptr)) * 6364136223846793005u +
                       static_cast<uint64_t>(getpid()) * 1442695040888963407u + ++counter;
        for (uint8_t& b : bytes) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<uint8_t>(mix >> 56);
        }
    }
    std::string suffix;
    for (uint8_t b : bytes) suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

// Room enough in a file name for ".", the base, "." and the suffix.
constexpr size_t TEMP_BASE_MAX = 200;
constexpr int CREATE_ATTEMPTS = 100;

}  // namespace

int (*new_file_chmod)(int fd, mode_t mode) = fchmod;

bool replacing_file_open(ReplacingFile* file, const char* path, const char* mode) {
    file->stream = nullptr;
    file->final_path = path;
    file->temp_path.clear();
    // A regular file at the name is replaced as "w" would overwrite it: one
    // the user may not write is refused, and the new file takes its
    // permissions, so a private file stays private. A link is not looked
    // through: it is replaced like a missing name.
    struct stat target;
    bool keep_mode = lstat(path, &target) == 0 && S_ISREG(target.st_mode);
    if (keep_mode && access(path, W_OK) != 0) return false;
    std::string dir = directory_of(file->final_path);
    std::string base = file->final_path.substr(dir.size(), TEMP_BASE_MAX);
    int fd = -1;
    for (int attempt = 0; attempt < CREATE_ATTEMPTS && fd < 0; attempt++) {
        file->temp_path = dir + "." + base + "." + random_suffix();
        // O_EXCL creates the name anew, so nothing planted there (a link
        // least of all) is followed; mode 0666 lets the umask (and a default
        // ACL of the directory) decide, as fopen's "w" would. A file that
        // takes its target's permissions starts private and gets them
        // before anything is written.
        fd = open(file->temp_path.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  keep_mode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        file->temp_path.clear();
        return false;
    }
    // A refusal (some file systems have no permission bits to set) leaves
    // the file private, which is safe, so the save goes on, as writing over
    // the file in place would.
    if (keep_mode) new_file_chmod(fd, target.st_mode & 0777);
    if (!(file->stream = fdopen(fd, mode))) {
        int err = errno;
        close(fd);
        unlink(file->temp_path.c_str());
        file->temp_path.clear();
        errno = err;
        return false;
    }
    return true;
}

bool replacing_file_commit(ReplacingFile* file) {
    if (!file->stream) return false;
    bool ok = fflush(file->stream) == 0 && !ferror(file->stream);
    // On disk before the rename, so a crash leaves the old file or the new
    // one, never an empty one under the name.
    if (ok && fsync(fileno(file->stream)) != 0) ok = false;
    int err = errno;
    if (fclose(file->stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file->stream = nullptr;
    if (ok && rename(file->temp_path.c_str(), file->final_path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) unlink(file->temp_path.c_str());
    file->temp_path.clear();
    if (!ok) errno = err;
    return ok;
}

void replacing_file_abort(ReplacingFile* file) {
    if (file->stream) fclose(file->stream);
    file->stream = nullptr;
    if (!file->temp_path.empty()) unlink(file->temp_path.c_str());
    file->temp_path.clear();
}

bool write_replacing_file(const char* path, const void* data, size_t size) {
    ReplacingFile file;
    if (!replacing_file_open(&file, path, "wb")) return false;
    if (size > 0 && fwrite(data, 1, size, file.stream) != size) {
        replacing_file_abort(&file);
        return false;
    }
    return replacing_file_commit(&file);
}

namespace {

// A packfile over the new file's stream, so Allegro writes into the file we
// created rather than opening a name of its own.
// clang-format off
int stream_close(void*) { return 0; }  // the replacing file closes the stream
int stream_getc(void* f) { return fgetc(static_cast<FILE*>(f)); }
int stream_ungetc(int c, void* f) { return ungetc(c, static_cast<FILE*>(f)); }
long stream_read(void* p, long n, void* f) {
    return static_cast<long>(fread(p, 1, static_cast<size_t>(n), static_cast<FILE*>(f)));
}
int stream_putc(int c, void* f) { return fputc(c, static_cast<FILE*>(f)); }
long stream_write(const void* p, long n, void* f) {
    return static_cast<long>(fwrite(p, 1, static_cast<size_t>(n), static_cast<FILE*>(f)));
}
int stream_seek(void* f, int offset) { return fseek(static_cast<FILE*>(f), offset, SEEK_CUR); }
int stream_eof(void* f) { return feof(static_cast<FILE*>(f)); }
int stream_error(void* f) { return ferror(static_cast<FILE*>(f)); }

PACKFILE_VTABLE stream_vtable = {stream_close, stream_getc,  stream_ungetc,
                                 stream_read,  stream_putc,  stream_write,
                                 stream_seek,  stream_eof,   stream_error};
// clang-format on

}  // namespace

int save_bmp_replacing(const char* name, BITMAP* bmp, const RGB* pal) {
    ReplacingFile file;
    if (!replacing_file_open(&file, name, "wb")) return -1;
    PACKFILE* pf = pack_fopen_vtable(&stream_vtable, file.stream);
    if (!pf) {
        replacing_file_abort(&file);
        return -1;
    }
    int result = save_bmp_pf(pf, bmp, pal);
    pack_fclose(pf);
    if (result != 0) {
        replacing_file_abort(&file);
        return result;
    }
    return replacing_file_commit(&file) ? 0 : -1;
}
