// zarn_exchange_reader <memory limit in bytes> <path>: reads the FBX or
// COLLADA file at path through the scene exchange layer and writes the
// scene, or the reason the file was refused, on standard output as an
// exchange answer (platform/SceneExchangeStream.h). Status 0 when the answer
// was written, whatever it says.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReaderProcess.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

// The whole regular file at path; false with the reason otherwise.
bool readWholeFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {
    };
    if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (file >= 0)
            close(file);
        reason = "The file could not be opened";
        return false;
    }
    bytes.resize(size_t(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(file, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    close(file);
    bytes.resize(done);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarn_exchange_reader <memory limit in bytes> <path>\n");
        return 2;
    }
    const int answerTo = beginReaderProcess(std::strtoull(argv[1], nullptr, 10));
    if (answerTo < 0)
        return 3;

    std::vector<unsigned char> bytes;
    std::string reason;
    ExchangeScene scene;
    std::vector<unsigned char> answer;
    if (readWholeFile(argv[2], bytes, reason) && readExchangeScene(bytes.data(), bytes.size(), scene, reason))
        encodeExchangeScene(scene, answer);
    else
        encodeExchangeRefusal(reason, answer);
    // no clean-up at exit: the layer's library may leave memory behind on a
    // damaged file, and the process ends now
    _exit(writeReaderAnswer(answerTo, answer) ? 0 : 4);
}
