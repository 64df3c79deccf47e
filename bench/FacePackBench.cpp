// Face-pack decoding costs on the built pack. Targets: cold.webp in 30 ms or less, halving a full
// canvas in 5 ms or less, and a face turn's set of images (the new face's layers at unit glow, the
// lift frames of both faces, the silhouettes of the swap) in 250 ms or less on one thread.
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "tests/support/FacePackHome.h"

#include <benchmark/benchmark.h>
#include <webp/decode.h>

#include <filesystem>

namespace
{

struct Item
{
    std::uint64_t faceId;
    std::string name;
    bool halve;
    juce::MemoryBlock bytes;
};

Item read (std::uint64_t faceId, const std::string& name, bool halve)
{
    Item item { faceId, name, halve, {} };
    gstk::face::loadFaceFile (faceId, name, item.bytes);
    return item;
}

void decodeCold (benchmark::State& state)
{
    auto item = read (3, "cold.webp", false);
    for (auto _ : state)
        benchmark::DoNotOptimize (gstk::face::decodeFaceImage (item.faceId, item.name, item.bytes.getData(), item.bytes.getSize()));
}
BENCHMARK (decodeCold)->Unit (benchmark::kMillisecond);

// libwebp's own share of decodeCold: the lossless decode into a staging buffer.
void decodeColdLibwebpOnly (benchmark::State& state)
{
    auto item = read (3, "cold.webp", false);
    std::vector<uint8_t> buffer (2560 * 1440 * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize (WebPDecodeBGRAInto (static_cast<const uint8_t*> (item.bytes.getData()), item.bytes.getSize(),
                                                      buffer.data(), buffer.size(), 2560 * 4));
}
BENCHMARK (decodeColdLibwebpOnly)->Unit (benchmark::kMillisecond);

void halveCanvas (benchmark::State& state)
{
    auto item = read (3, "cold.webp", false);
    const auto image = gstk::face::decodeWebp (item.bytes.getData(), item.bytes.getSize());
    for (auto _ : state)
        benchmark::DoNotOptimize (gstk::face::halveImage (image));
}
BENCHMARK (halveCanvas)->Unit (benchmark::kMillisecond);

// A turn from 6L6 push-pull to EL34 push-pull at half resolution: the worker decodes (and halves)
// these once the message thread has read them.
std::vector<Item> turnSet()
{
    std::vector<Item> items;
    const std::uint64_t target = 3, shown = 1;
    for (const char* name : { "cold.webp", "size_iron_XL.webp", "heat_glimmer_l.webp", "heat_glimmer_r.webp", "heat_half_l.webp",
                              "heat_half_r.webp", "heat_full_l.webp", "heat_full_r.webp", "sizeheat_supply_M.webp",
                              "sizeheat_iron_XL.webp", "blue_l.webp", "blue_r.webp" })
        items.push_back (read (target, name, true));
    for (const auto faceId : { target, shown })
        for (int frame = 0; frame < 10; ++frame)
            items.push_back (read (faceId, "lift_f0" + std::to_string (frame) + ".webp", true));
    for (const char* name : { "silhouette.webp", "silhouette_empty.webp", "sil_lift.webp", "sil_iron_XL.webp" })
        items.push_back (read (target, name, false));
    return items;
}

void decodeTurnSet (benchmark::State& state)
{
    const auto items = turnSet();
    for (auto _ : state)
        for (const auto& item : items)
        {
            auto image = gstk::face::decodeFaceImage (item.faceId, item.name, item.bytes.getData(), item.bytes.getSize());
            if (item.halve)
                image = gstk::face::halveImage (image);
            benchmark::DoNotOptimize (image);
        }
    state.counters["images"] = (double) items.size();
}
BENCHMARK (decodeTurnSet)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    gstk::test::TemporaryHome home;
    const auto pack = gstk::test::installFacePack (home);
    if (gstk::face::facePackStatus() != gstk::face::FacePackStatus::Ok)
        return 1;

    std::uintmax_t bytes = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (pack))
        if (entry.is_regular_file() && entry.path().filename() != "FACE")
        {
            bytes += entry.file_size();
            ++files;
        }
    benchmark::AddCustomContext ("face pack files", std::to_string (files));
    benchmark::AddCustomContext ("face pack bytes", std::to_string (bytes));

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
