// A reader program that misbehaves on request, for the tests of the reader
// process: zarn_fake_reader <memory limit in bytes> <mode> [arguments...],
// or in the place of the exchange reader, with a file holding the mode.
// Modes: "scene" answers a one-triangle scene; "echo" answers its arguments
// after the mode as a refusal, one per line; "crash" aborts; "hang" never
// answers; "silent-hang" closes its answer and then never ends; "memory"
// takes memory until it is stopped; "exit" ends with status 7 after a
// complete answer; "garbage" answers bytes that are no answer; "cut" answers
// half of a scene; "flood" answers without end.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/ReaderProcess.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

std::vector<unsigned char> triangleAnswer()
{
    ExchangeScene scene;
    scene.root.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& node = *scene.root.children.back();
    node.name = "tri";
    node.kind = ExchangeNodeKind::Mesh;
    node.mesh = std::make_unique<ExchangeMesh>();
    node.mesh->controlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    node.mesh->addPolygon({0, 1, 2});
    std::vector<unsigned char> answer;
    encodeExchangeScene(scene, answer);
    return answer;
}

void sleepForever()
{
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int out = beginReaderProcess(std::strtoull(argv[1], nullptr, 10));
    std::string mode = argv[2];
    if (std::filesystem::is_regular_file(mode)) {
        std::ifstream file(mode);
        std::getline(file, mode);
    }
    if (mode == "scene")
        return writeReaderAnswer(out, triangleAnswer()) ? 0 : 4;
    if (mode == "echo") {
        std::string lines;
        for (int i = 3; i < argc; ++i)
            lines += std::string(argv[i]) + "\n";
        std::vector<unsigned char> answer;
        encodeExchangeRefusal(lines, answer);
        return writeReaderAnswer(out, answer) ? 0 : 4;
    }
    if (mode == "crash")
        std::abort();
    if (mode == "hang")
        sleepForever();
    if (mode == "silent-hang") {
        close(out);
        sleepForever();
    }
    if (mode == "memory") {
        std::vector<char*> blocks;
        for (;;) {
            char* block = static_cast<char*>(std::malloc(16 << 20));
            if (!block)
                std::abort(); // as a program that runs out of memory does
            std::memset(block, 1, 16 << 20);
            blocks.push_back(block);
        }
    }
    if (mode == "exit") {
        writeReaderAnswer(out, triangleAnswer());
        return 7;
    }
    if (mode == "garbage")
        return writeReaderAnswer(out, std::vector<unsigned char>(1000, 0xAB)) ? 0 : 4;
    if (mode == "cut") {
        std::vector<unsigned char> answer = triangleAnswer();
        answer.resize(answer.size() / 2);
        return writeReaderAnswer(out, answer) ? 0 : 4;
    }
    if (mode == "flood") {
        const std::vector<unsigned char> block(1 << 20, 'x');
        while (writeReaderAnswer(out, block)) {
        }
        return 0;
    }
    return 2;
}
