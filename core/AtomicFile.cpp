/*
 * Resolves the target path, has the caller's callback fill a temporary file, and swaps that file
 * in with one rename. After the temporary exists, a failure in any later step ends in its removal,
 * and the rename comes last, so the target's old contents stay in place until then. The first
 * failure's errno value is kept in reason and turned into text at the end.
 */
#include "core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void setError(String* error, const char* reason)
{
    if (error)
        *error = reason;
}

// The mode a new file gets from open(): 0666 less the process's umask.
mode_t newFileMode()
{
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool writeFileAtomically(const String& path, const std::function<bool(std::FILE*)>& write, String* error)
{
    std::error_code ec;
    fs::path target(path.text());
    if (target.empty() || !target.has_filename()) {
        setError(error, "No file name was given");
        return false;
    }
    // rename would replace the link itself, so the path behind it is used from here on.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (fs::is_directory(target, ec)) {
        setError(error, std::strerror(EISDIR));
        return false;
    }

    // the temporary beside the target
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back(0);
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        setError(error, std::strerror(errno));
        return false;
    }
    struct stat existing;
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    // mkstemp creates the file readable and writable by its owner only.
    fchmod(fd, mode);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        setError(error, std::strerror(errno));
        close(fd);
        fs::remove(temporary.data(), ec);
        return false;
    }

    // fill, then make sure every byte reached the disk
    errno = 0;
    bool ok = write(file) && !std::ferror(file);
    // A callback that returns false without a system error leaves errno at 0; EIO then stands in.
    int reason = ok ? 0 : (errno ? errno : EIO);
    if (ok && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) {
        ok = false;
        reason = errno;
    }
    // fclose runs after a failure too, but its error counts only when nothing failed before.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok) {
        fs::rename(temporary.data(), target, ec);
        if (ec) {
            ok = false;
            reason = ec.value();
        }
    }
    if (!ok) {
        setError(error, std::strerror(reason));
        fs::remove(temporary.data(), ec);
    }
    return ok;
}
