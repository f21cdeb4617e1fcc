// How fast packet bodies are built, turned to wire order and back, and walked. A session
// converts every packet in place, so this bounds what a large source or profile reply costs.

#include "FrameCodec.h"
#include "PacketBuffer.h"
#include "WireCodes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace listener;

namespace {

// A reply like a large stack or breakpoint list: many small word frames, each with a text.
void BuildTypicalBody(PacketBuffer &buffer, int frames)
{
    const std::string text = "/var/www/html/index.php";
    for (int i = 0; i < frames; ++i) {
        const auto id = std::uint32_t(buffer.AddString(text));
        buffer.AddWords(kFrameStack, {std::uint32_t(i), std::uint32_t(i * 3), 0, id});
    }
}

void BM_BuildBody(benchmark::State &state)
{
    PacketBuffer buffer;
    for (auto _ : state) {
        buffer.Clear();
        BuildTypicalBody(buffer, int(state.range(0)));
        benchmark::DoNotOptimize(buffer.Data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * buffer.Used());
}
BENCHMARK(BM_BuildBody)->Arg(16)->Arg(4096);

void BM_EncodeDecode(benchmark::State &state)
{
    PacketBuffer buffer;
    BuildTypicalBody(buffer, int(state.range(0)));
    std::vector<std::uint8_t> body(buffer.Data(), buffer.Data() + buffer.Used());
    for (auto _ : state) {
        EncodeFrames(body.data(), std::uint32_t(body.size()));
        if (!DecodeFrames(body.data(), std::uint32_t(body.size())))
            state.SkipWithError("a body this program built was rejected");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()) * 2);
}
BENCHMARK(BM_EncodeDecode)->Arg(16)->Arg(4096);

// One large source chunk: raw bytes are skipped, so this should run near memory speed.
void BM_EncodeDecodeRaw(benchmark::State &state)
{
    PacketBuffer buffer;
    std::uint8_t *bytes = nullptr;
    buffer.AddRawData(nullptr, std::uint32_t(state.range(0)), &bytes);
    std::vector<std::uint8_t> body(buffer.Data(), buffer.Data() + buffer.Used());
    for (auto _ : state) {
        EncodeFrames(body.data(), std::uint32_t(body.size()));
        benchmark::DoNotOptimize(DecodeFrames(body.data(), std::uint32_t(body.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()) * 2);
}
BENCHMARK(BM_EncodeDecodeRaw)->Arg(1 << 20);

void BM_FindAllFrames(benchmark::State &state)
{
    PacketBuffer buffer;
    BuildTypicalBody(buffer, int(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (FrameView f = buffer.FindFrame(kFrameStack); f; f = buffer.FindNextFrame(kFrameStack, f))
            sum += buffer.RawText(f.SignedWord(3)).size();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FindAllFrames)->Arg(16)->Arg(256);

} // namespace
