// The reader process: a program started without a shell, whose crash, hang,
// memory blow-up, failure or nonsense answer becomes a reason; and the FBX
// and COLLADA reader program answering what the layer reads in this process.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ReaderProcess.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"

namespace {

// Opened as binary so that no line ending is translated and the bytes match the file on disk.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReaderProcess, EveryWayAReaderFailsIsAReason)
{
    struct Case {
        const char* mode;
        int64_t milliseconds;
        uint64_t memoryBytes;
        bool runs;             // runReaderProcess succeeds
        ExchangeAnswer answer; // then the answer decodes as
        const char* reasonHas; // or, after a "|", another text
    };
    // 1 GiB, for the cases where memory is not the limit under test.
    const uint64_t plenty = uint64_t(1) << 30;
    const Case cases[] = {
        {"scene", 20000, plenty, true, ExchangeAnswer::Scene, ""},
        {"crash", 20000, plenty, false, ExchangeAnswer::Damaged, "signal 6"},
        {"hang", 300, plenty, false, ExchangeAnswer::Damaged, "within 1 second"},
        {"silent-hang", 300, plenty, false, ExchangeAnswer::Damaged, "within 1 second"},
        // stopped by the watch, or by its own limit where the build can set it
        {"memory", 20000, uint64_t(256) << 20, false, ExchangeAnswer::Damaged, "256 MB|signal 6"},
        {"exit", 20000, plenty, false, ExchangeAnswer::Damaged, "status 7"},
        {"flood", 20000, uint64_t(64) << 20, false, ExchangeAnswer::Damaged, "more than 64 MB"},
        {"garbage", 20000, plenty, true, ExchangeAnswer::Damaged, "does not begin"},
        {"cut", 20000, plenty, true, ExchangeAnswer::Damaged, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ReaderLimits limits;
        // The hang cases allow 300 milliseconds, yet their reason speaks of 1 second: the text
        // rounds up to whole seconds.
        limits.milliseconds = c.milliseconds;
        limits.memoryBytes = c.memoryBytes;
        std::vector<unsigned char> answer;
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        // The memory limit is passed to the program as its first argument as well as in limits, so
        // the child can apply it to itself while the parent watches from outside.
        const bool ran =
            runReaderProcess({ZARN_FAKE_READER, std::to_string(c.memoryBytes), c.mode}, limits, answer, reason);
        // 15 seconds is below the 20 second limit of most cases, so a crash or a bad exit has to
        // be noticed when it happens and not by waiting for the time to run out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        ASSERT_EQ(ran, c.runs) << reason;
        if (ran) {
            ExchangeScene scene;
            // A successful run only means that an answer arrived. Garbage and cut answers pass
            // that stage and are refused here, by the decoder.
            EXPECT_EQ(decodeExchangeAnswer(answer.data(), answer.size(), scene, reason), c.answer);
            if (c.answer == ExchangeAnswer::Scene) {
                ASSERT_EQ(scene.root.children.size(), 1u);
                EXPECT_EQ(scene.root.children[0]->mesh->polygonVertices, (std::vector<int32_t>{0, 1, 2}));
            }
        } else {
            // A failed run must not hand over a partial answer, even when the program had already
            // written some of it.
            EXPECT_TRUE(answer.empty());
        }
        const std::string has = c.reasonHas;
        // Without a bar, find gives npos and substr(0, npos) is the whole text, so the first
        // search covers the plain cases.
        const size_t bar = has.find('|');
        EXPECT_TRUE(reason.find(has.substr(0, bar)) != std::string::npos ||
                    (bar != std::string::npos && reason.find(has.substr(bar + 1)) != std::string::npos))
            << reason;
    }
}

TEST(ReaderProcess, ArgumentsReachTheProgramAsGivenAndAMissingProgramIsAReason)
{
    // Spaces, quotes, shell operators, an empty argument and a line break: each would be split,
    // dropped or executed if the arguments went through a command line.
    const std::vector<std::string> odd = {"a b.fbx", "$(touch /tmp/zarn-no-shell) `id` \"q\" 'x' ;|&>", "",
                                          "\xc3\xa9t\xc3\xa9\n.dae"};
    std::vector<std::string> arguments = {ZARN_FAKE_READER, "1073741824", "echo"};
    arguments.insert(arguments.end(), odd.begin(), odd.end());
    std::vector<unsigned char> answer;
    std::string reason;
    ASSERT_TRUE(runReaderProcess(arguments, ReaderLimits(), answer, reason)) << reason;
    ExchangeScene scene;
    // The echo mode sends its arguments back as the text of a refusal, so Refused is the expected
    // outcome here.
    ASSERT_EQ(decodeExchangeAnswer(answer.data(), answer.size(), scene, reason), ExchangeAnswer::Refused);
    std::string expected;
    for (const std::string& argument : odd)
        expected += argument + "\n";
    EXPECT_EQ(reason, expected);
    // The file would exist if a shell had carried out the substitution in the second argument.
    EXPECT_FALSE(std::filesystem::exists("/tmp/zarn-no-shell"));

    EXPECT_FALSE(runReaderProcess({"/nonexistent/zarn_exchange_reader", "1", "x.fbx"}, ReaderLimits(), answer, reason));
    EXPECT_NE(reason.find("could not be started"), std::string::npos) << reason;
}

TEST(ReaderProcess, TheExchangeReaderAnswersWhatTheLayerReadsHere)
{
    const std::string data = ZARN_IO_TEST_DATA;
    const std::string corpus = ZARN_FUZZ_CORPUS;
    const std::string files[] = {
        data + "/collada/textured-blender-default-cube.dae",
        data + "/collada/parent-child-child-letter-f.dae",
        data + "/exchange/Solids.fbx",
        data + "/exchange/cube-binary.fbx",
        data + "/exchange/Solids.obj",
        data + "/collada",
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const ReaderLimits limits = readerLimitsFor(1000);
        std::vector<unsigned char> answer;
        std::string reason;
        // A refusal is still a proper answer, so the run succeeds even for the folder.
        ASSERT_TRUE(
            runReaderProcess({ZARN_EXCHANGE_READER, std::to_string(limits.memoryBytes), path}, limits, answer, reason))
            << reason;
        ExchangeScene apart;
        const ExchangeAnswer kind = decodeExchangeAnswer(answer.data(), answer.size(), apart, reason);

        ExchangeScene here;
        std::string why;
        if (!std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(kind, ExchangeAnswer::Refused);
            EXPECT_EQ(reason, "The file could not be opened");
        } else if (readExchangeScene(fileBytes(path).data(), fileBytes(path).size(), here, why)) {
            ASSERT_EQ(kind, ExchangeAnswer::Scene) << reason;
            std::vector<unsigned char> expected;
            encodeExchangeScene(here, expected);
            // Comparing the encoded bytes covers the whole scene at once, and relies on equal
            // scenes encoding to equal bytes.
            EXPECT_EQ(answer, expected);
        } else {
            EXPECT_EQ(kind, ExchangeAnswer::Refused);
            // A file refused in this process must be refused by the program with the same words.
            EXPECT_EQ(reason, why);
        }
    }
}

} // namespace
