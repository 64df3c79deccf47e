// The sky's share of a frame over the generated face pack. The sky is drawn up to 80 times a
// second (12.5 ms, shared with the paint and the host); each sky frame renders the ships and the
// star, updates the backdrop, merges the rectangles and paints them. The stage clock moves 1/80 s
// an iteration. Targets: spectrum view with two 400-px ships and a large star 3 ms at half, 9 ms
// at full resolution; amp view with 110- and 200-px ships and a small star 1 ms / 3 ms; a full
// redraw 6 ms / 25 ms; one 144-row band at full 3 ms; the merge of a checkerboard 20 ms.
#include "bench/BenchMain.h"
#include "stage/Backdrop.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "stage/MergeDirtyRects.h"
#include "stage/ShipSprite.h"
#include "stage/ShootingStars.h"
#include "tests/support/FacePackHome.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double frameTime = 1.0 / 80.0;

// The amp face of the pack with its alpha as the sky mask (no silhouettes needed for timing), or
// in the spectrum view an opaque strip below row 1157.
struct Face
{
    juce::Image full, half;
    std::vector<uint8_t> mask;

    explicit Face (bool spectrumView)
    {
        mask.assign (2560 * 1440, 0);
        if (spectrumView)
        {
            full = juce::Image (juce::Image::ARGB, 2560, 1440, true, juce::SoftwareImageType());
            juce::Graphics (full).fillRect (228, 1157, 2104, 252);
            full.multiplyAllAlphas (1.0f);
        }
        else
        {
            juce::MemoryBlock bytes;
            gstk::face::loadFaceFile (1, "cold.webp", bytes);
            full = gstk::face::decodeFaceImage (1, "cold.webp", bytes.getData(), bytes.getSize());
        }
        const juce::Image::BitmapData data (full, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < 1440; ++y)
            for (int x = 0; x < 2560; ++x)
                mask[static_cast<std::size_t> (y * 2560 + x)] = data.getPixelPointer (x, y)[3];
        half = gstk::face::halveImage (full);
    }
};

// A spectrum panel: a band of curve light in the lower half and a grid of faint lines.
juce::Image panelImage (bool grid)
{
    juce::Image image (juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colour (grid ? 0x40a0b0c0u : 0xff3060c0u));
    if (grid)
        for (int x = 0; x < 1280; x += 80)
            g.drawVerticalLine (x, 0.0f, 590.0f);
    else
        g.fillRect (0, 380, 1280, 120);
    return image;
}

struct SkyFrame
{
    bool spectrumView;
    int mode; // 1 half, 2 full
    Face face;
    juce::Image spectrum = panelImage (false), grid = panelImage (true);
    gstk::Backdrop backdrop;
    gstk::ShipFleet fleet { 3 };
    std::array<gstk::ShipSprite, 2> sprites;
    gstk::SpriteImage starLayer;
    std::vector<gstk::ShootingStars::Meteor> meteors;
    juce::Image stage;
    double now = 2.0;

    SkyFrame (bool spectrum_, int mode_, int upperSize, int lowerSize, bool largeStar)
        : spectrumView (spectrum_), mode (mode_), face (spectrum_),
          stage (juce::Image::ARGB, 1280 * mode_, 720 * mode_, true, juce::SoftwareImageType())
    {
        backdrop.setHalfResolution (mode);
        const int sizes[2] = { upperSize, lowerSize };
        for (int i = 0; i < 2; ++i)
        {
            auto& p = fleet.passes[static_cast<std::size_t> (i)];
            p.type = upperSize == 400 ? 2 : i;
            p.variant = 0;
            p.size = sizes[i];
            p.large = sizes[i] == 200 || sizes[i] == 400;
            p.leftToRight = i == 0;
            p.start = 0.0;
            p.duration = 10.0;
            p.startY = p.endY = spectrumView ? (i == 0 ? 400.0f : 750.0f) : (i == 0 ? 230.0f : 360.0f);
            p.arc = -30.0f;
            p.plumeSeed = 11u + static_cast<uint64_t> (i);
        }
        fleet.active = { true, true };

        gstk::ShootingStars::Meteor m;
        m.duration = 1.2f;
        m.x = 1400.0f;
        m.y = 180.0f;
        m.dx = 0.6f;
        m.dy = 0.8f;
        m.length = largeStar ? 300.0f : 120.0f;
        m.size = largeStar ? 3.5f : 1.5f;
        m.large = largeStar;
        m.brightness = 1.0f;
        m.flareAt = 0.5f;
        m.speed = largeStar ? 500.0f : 800.0f;
        meteors.push_back (m);
        backdrop.render (request());
    }

    gstk::Backdrop::Request request()
    {
        gstk::Backdrop::Request r;
        r.face = mode == 1 ? &face.half : &face.full;
        r.faceMask = &face.mask;
        r.spectrum = &spectrum;
        r.grid = spectrumView ? &grid : nullptr;
        r.skyBottom = spectrumView ? 1440 : 1180;
        if (spectrumView)
            r.faceKey = r.supplySize = r.ironSize = r.liftFrame = r.supplySwapFrame = r.ironSwapFrame = -9;
        return r;
    }

    // One sky frame, as the editor's vertical-blank frame will run it.
    void run()
    {
        now += frameTime;
        const int bottom = spectrumView ? 1157 : 1180;
        auto r = request();
        // The star at the same point of its life every frame, so it is always lit at full length.
        auto meteor = meteors[0];
        meteor.start = now - 0.6;
        r.star = &gstk::ShootingStars::render (starLayer, { meteor }, now, mode, bottom);
        // The ships cross the middle of the sky, from 20 % to 80 % of their path, over and over.
        const double shipTime = 2.0 + std::fmod (now, 6.0);
        r.upperShip = sprites[0].render (fleet.passFor (0, shipTime), now, mode, bottom);
        r.lowerShip = sprites[1].render (fleet.passFor (1, shipTime), now, mode, bottom);
        const auto merged = gstk::mergeDirtyRects (backdrop.render (r));

        juce::Graphics g (stage);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (mode)));
        for (const auto& rect : merged)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (rect.getX() / 2, rect.getY() / 2,
                                                                          (rect.getRight() + 1) / 2, (rect.getBottom() + 1) / 2));
            backdrop.paint (g, mode);
        }
    }
};

void skyFrame (benchmark::State& state, bool spectrumView, int mode, int upper, int lower, bool largeStar)
{
    SkyFrame frame (spectrumView, mode, upper, lower, largeStar);
    for (auto _ : state)
        frame.run();
}

void fullRedraw (benchmark::State& state, int mode)
{
    SkyFrame frame (false, mode, 200, 110, false);
    for (auto _ : state)
    {
        frame.backdrop.fullRedraw = true;
        benchmark::DoNotOptimize (frame.backdrop.render (frame.request()));
    }
}

void band (benchmark::State& state)
{
    SkyFrame frame (true, 2, 400, 400, true);
    frame.backdrop.bandHeight = 144;
    for (auto _ : state)
    {
        if (! frame.backdrop.fullRedraw)
        {
            frame.backdrop.fullRedraw = true;
            frame.backdrop.nextBandRow = -1;
        }
        benchmark::DoNotOptimize (frame.backdrop.render (frame.request()));
    }
}

void checkerboard (benchmark::State& state)
{
    std::vector<juce::Rectangle<int>> cells;
    for (int row = 0; row < 45; ++row)
        for (int column = row % 2; column < 80; column += 2)
            cells.push_back ({ 32 * column, 32 * row, 32, 32 });
    for (auto _ : state)
        benchmark::DoNotOptimize (gstk::mergeDirtyRects (cells));
}

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv, [] (gstk::test::TemporaryHome& home) {
        gstk::test::installFacePack (home);
        for (const int mode : { 1, 2 })
        {
            const std::string resolution = mode == 1 ? "Half" : "Full";
            benchmark::RegisterBenchmark (("SkyFrameSpectrumTwo400Ships" + resolution).c_str(), skyFrame, true, mode, 400, 400, true)
                ->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("SkyFrameAmp200And110Ships" + resolution).c_str(), skyFrame, false, mode, 200, 110, false)
                ->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("FullRedraw" + resolution).c_str(), fullRedraw, mode)->Unit (benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark ("BandOf144RowsFull", band)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("MergeCheckerboard", checkerboard)->Unit (benchmark::kMillisecond);
    });
}
