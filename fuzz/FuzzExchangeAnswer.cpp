// The program's side of the FBX and COLLADA reader process on arbitrary
// bytes: the answer read back and, when it holds a scene, converted; every
// shape accepted must be a sound mesh once it joined a scene.
#include <cstdint>
#include <string>

#include "fuzz/FuzzFormat.h"
#include "io/FbxFile.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

bool readAnswer(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                String& reason)
{
    ExchangeScene answer;
    std::string why;
    if (decodeExchangeAnswer(data, size, answer, why) != ExchangeAnswer::Scene) {
        reason = String(why.c_str());
        return false;
    }
    importExchangeScene(answer, path, scene, contents);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzFormatReader(data, size, "/nonexistent/in.fbx", readAnswer);
}
