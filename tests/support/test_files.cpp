/*
 * Moves whole files and streams in and out of memory, redirects standard output at descriptor
 * level, and restricts a process through system calls. File and captured text both pass through
 * read_stream, which rewinds first. Dropping root cannot be undone, so the probe does it in a
 * forked child and reads the exit status.
 */
#include "test_files.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector's data() may be null, which fwrite must not get.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // close.
    if (fclose(f) != 0) ok = false;
    return ok;
}

std::string read_text(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return std::string();
    std::string text = read_stream(f);
    fclose(f);
    return text;
}

std::string read_stream(FILE* stream) {
    std::string text;
    fflush(stream);
    rewind(stream);
    // An int keeps byte 0xFF (255) distinct from EOF.
    int c;
    while ((c = fgetc(stream)) != EOF) text.push_back(static_cast<char>(c));
    return text;
}

std::string capture_stdout(const std::function<void()>& fn) {
    // Text already buffered must go to the real output, not into the capture.
    fflush(stdout);
    FILE* tmp = tmpfile();
    if (!tmp) return "<no tmpfile>";
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(tmp), STDOUT_FILENO);
    fn();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text = read_stream(tmp);
    fclose(tmp);
    return text;
}

std::set<std::string> directory_entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

void limit_file_size(unsigned long bytes) {
    // Ignored, the signal no longer kills the process, and the oversized write fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = bytes;
    limit.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
}

void become_unprivileged() {
    if (geteuid() != 0) return;
    // Groups go first: once the user ID is no longer 0, changing them is refused.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
        _exit(5);
}

const char* const no_unprivileged_user =
    "root here cannot become another user (a user namespace that maps root alone), and root may "
    "write any file";

bool can_become_unprivileged() {
    if (geteuid() != 0) return true;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        become_unprivileged();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
