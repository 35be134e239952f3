/*
 * Opens or reads a file only after its kind and size have been checked, and reports why when it
 * declines. readRegularFile() builds on openRegularFile(), which checks the descriptor it has
 * opened, while checkRegularFile() applies the same refusalOf() rules to a path alone.
 * refusalText() turns the result into words and needs the same limit that the check was given.
 */
#include "core/RegularFile.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileRefusal refusalOf(const struct stat& status, uint64_t limit)
{
    if (S_ISDIR(status.st_mode))
        return FileRefusal::Folder;
    if (!S_ISREG(status.st_mode))
        return FileRefusal::NotAFile;
    // The sign is tested before the cast, which would turn a negative size into a huge one. A file
    // of exactly limit bytes passes.
    if (status.st_size < 0 || uint64_t(status.st_size) > limit)
        return FileRefusal::TooLarge;
    return FileRefusal::None;
}

void setRefusal(FileRefusal* out, FileRefusal refusal)
{
    if (out)
        *out = refusal;
}

} // namespace

std::FILE* openRegularFile(const String& path, uint64_t limit, FileRefusal* refusal)
{
    // opened without waiting, so that a pipe is refused instead of waited on
    const int descriptor = ::open(path.text(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        setRefusal(refusal, FileRefusal::CannotOpen);
        return nullptr;
    }
    struct stat status;
    // The status comes from the open descriptor, not the path, so the file checked is the file
    // read even if the path is replaced meanwhile.
    FileRefusal found = ::fstat(descriptor, &status) == 0 ? refusalOf(status, limit) : FileRefusal::CannotOpen;
    // reads of a regular file wait as usual
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (found == FileRefusal::None && (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0))
        found = FileRefusal::CannotOpen;
    // From a successful fdopen on, the stream owns the descriptor and fclose closes it; on every
    // other path it is closed by hand below.
    std::FILE* file = found == FileRefusal::None ? ::fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        ::close(descriptor);
        setRefusal(refusal, found == FileRefusal::None ? FileRefusal::CannotOpen : found);
        return nullptr;
    }
    setRefusal(refusal, FileRefusal::None);
    return file;
}

FileRefusal readRegularFile(const String& path, uint64_t limit, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    FileRefusal refusal = FileRefusal::None;
    std::FILE* file = openRegularFile(path, limit, &refusal);
    if (!file)
        return refusal;
    // a block of the size the file had when opened, then whatever it grew
    // by, never more than limit
    struct stat status;
    // A file that reports size 0 skips the block read and is picked up by the loop below, as some
    // system files report 0 yet have content.
    if (::fstat(::fileno(file), &status) == 0 && status.st_size > 0)
        bytes.resize(size_t(status.st_size));
    if (!bytes.empty())
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (got > limit - bytes.size()) {
            refusal = FileRefusal::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread returns 0 both at the end and on an error, so the stream is asked which it was.
    if (refusal == FileRefusal::None && std::ferror(file))
        refusal = FileRefusal::ReadFailed;
    std::fclose(file);
    // Swapping with an empty vector also frees the memory, which clear() would keep.
    if (refusal != FileRefusal::None)
        std::vector<unsigned char>().swap(bytes);
    return refusal;
}

FileRefusal checkRegularFile(const String& path, uint64_t limit)
{
    struct stat status;
    // stat follows links and needs no read permission on the file itself, so None here does not
    // promise that a later open succeeds.
    if (::stat(path.text(), &status) != 0)
        return FileRefusal::CannotOpen;
    return refusalOf(status, limit);
}

String refusalText(FileRefusal refusal, uint64_t limit)
{
    switch (refusal) {
    case FileRefusal::None: return String();
    case FileRefusal::CannotOpen: return String("could not be opened");
    case FileRefusal::Folder: return String("is a folder");
    case FileRefusal::NotAFile: return String("is a device or a pipe, not a regular file");
    case FileRefusal::TooLarge: {
        // 67108864 gives "64 MB" and 1500000 gives "1500000 bytes". The first test keeps a limit
        // of 0, also a multiple, in bytes.
        const bool inMegabytes = limit >= (uint64_t(1) << 20) && limit % (uint64_t(1) << 20) == 0;
        const std::string size = inMegabytes ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
        return String(("is larger than " + size).c_str());
    }
    case FileRefusal::ReadFailed: break;
    }
    return String("could not be read");
}
