// Parsing 1 MiB of JSON from outside, as the remote configuration, the catalogue and the
// vocabulary are parsed: one object whose list holds small objects, empty arrays or short
// strings, filled up to 1 MiB (the largest document the app takes). The target is under 50 ms
// for each; a parser that rescans a container each time one of its members ends takes seconds
// to minutes here, the objects worst.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "foundation/json_reading.hpp"

namespace {

constexpr std::size_t kDocumentBytes = 1 << 20;

// {"EnforceBasicTranslation": true, "x": [<item>,<item>,…]} up to `bytes`.
std::string documentOf(const std::string& item, std::size_t bytes) {
    std::string text = R"({"EnforceBasicTranslation": true, "x": [)";
    const std::string end = "]}";
    text += item;
    while (text.size() + 1 + item.size() + end.size() <= bytes) text += "," + item;
    return text + end;
}

void parse(benchmark::State& state, const std::string& item) {
    const std::string text = documentOf(item, kDocumentBytes);
    std::size_t members = 0;
    for (auto _ : state) {
        auto document = foundation::parseJSON(text);
        members = document["x"].size();
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["members"] = static_cast<double>(members);
}

void JSONParseSmallObjects(benchmark::State& state) { parse(state, "{}"); }
void JSONParseEmptyArrays(benchmark::State& state) { parse(state, "[]"); }
void JSONParseShortStrings(benchmark::State& state) { parse(state, R"("ab")"); }

BENCHMARK(JSONParseSmallObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONParseEmptyArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(JSONParseShortStrings)->Unit(benchmark::kMillisecond);

}  // namespace
