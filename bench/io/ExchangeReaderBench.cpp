// What reading an FBX or COLLADA file in the reader process costs beside
// reading it in this process: the parse alone against the parse in the
// reader with the scene handed back as an answer and read, for a small file
// (a cube) and a large one (a grid of 250,000 quads).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ReaderProcess.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

// A COLLADA file of a grid of n x n quads, written once.
const std::string& gridFile(int n)
{
    static std::string paths[2];
    std::string& path = paths[n > 10 ? 1 : 0];
    if (!path.empty())
        return path;
    ExchangeScene scene;
    scene.root.children.push_back(std::make_unique<ExchangeNode>());
    ExchangeNode& node = *scene.root.children.back();
    node.name = "grid";
    node.kind = ExchangeNodeKind::Mesh;
    node.mesh = std::make_unique<ExchangeMesh>();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            node.mesh->controlPoints.push_back({double(x), double(y), double((x * y) % 7) * 0.1});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            node.mesh->addPolygon({a, a + 1, a + n + 2, a + n + 1});
        }
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!writeExchangeScene(scene, "dae", bytes, reason))
        std::abort();
    path = (std::filesystem::temp_directory_path() / ("zarn-bench-grid-" + std::to_string(n) + ".dae")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

void InProcess(benchmark::State& state)
{
    const std::string& path = gridFile(int(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ExchangeScene scene;
        std::string reason;
        if (!readExchangeScene(bytes.data(), bytes.size(), scene, reason))
            state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(scene.root.children.size());
    }
    state.counters["file MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void ThroughTheReader(benchmark::State& state)
{
    const std::string& path = gridFile(int(state.range(0)));
    const ReaderLimits limits = readerLimitsFor(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::vector<unsigned char> answer;
        std::string reason;
        ExchangeScene scene;
        if (!runReaderProcess({ZARN_EXCHANGE_READER, std::to_string(limits.memoryBytes), path}, limits, answer,
                              reason) ||
            decodeExchangeAnswer(answer.data(), answer.size(), scene, reason) != ExchangeAnswer::Scene)
            state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(scene.root.children.size());
    }
}

BENCHMARK(InProcess)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughTheReader)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
