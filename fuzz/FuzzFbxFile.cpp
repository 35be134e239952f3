// The FBX and COLLADA reader on arbitrary bytes, as the program reads such a
// file: the reader process's own work (the file checks, assimp's parse, the
// scene as an answer) run here, so that fuzzing still meets assimp's
// failures, then the program's (the answer read back, the conversion). The
// answer must come back as written, and every shape accepted must be a
// sound mesh once it joined a scene.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzFormat.h"
#include "io/FbxFile.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

bool readAsTheProgramDoes(const unsigned char* data, size_t size, const String& path, Scene& scene,
                          SceneContents& contents, String& reason)
{
    ExchangeScene parsed;
    std::string why;
    if (!readExchangeScene(data, size, parsed, why)) {
        reason = String(why.c_str());
        return false;
    }
    std::vector<unsigned char> answer;
    encodeExchangeScene(parsed, answer);
    ExchangeScene back;
    if (decodeExchangeAnswer(answer.data(), answer.size(), back, why) != ExchangeAnswer::Scene)
        std::abort();
    importExchangeScene(back, path, scene, contents);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.fbx", readAsTheProgramDoes);
}
