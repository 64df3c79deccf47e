// The silhouette mask of the amp face: 255 where the amp covers the sky, drawn from the
// silhouette images of the pack and kept up to date by area as the face animates.
#include "stage/FaceSilhouettes.h"

#include "stage/DirtyCells.h"
#include "stage/FaceImage.h"
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gstk::face
{

namespace
{

// One byte for each canvas pixel, 2560 x 1440 = 3,686,400; row y starts at byte y x 2560.
constexpr size_t maskBytes = static_cast<size_t> (canvasWidth) * canvasHeight;
// Both tables supply parts of file names, indexed by size 0..3 and part 0..1, so order and
// spelling must match the pack.
constexpr const char* sizeNames[] { "S", "M", "L", "XL" };
constexpr const char* partNames[] { "supply", "iron" };

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    return text.substr (0, prefix.size()) == prefix;
}

juce::Rectangle<int> unite (juce::Rectangle<int> a, juce::Rectangle<int> b) noexcept
{
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a.getUnion (b);
}

// The mask walk's image names, formatted without allocation.
struct Name
{
    char text[48] {};
    std::string_view view() const noexcept { return text; }
};

// A null size selects the one-argument form, for formats with a single %s. Otherwise size and
// frame are both passed, and a format without a frame field simply ignores the last one.
Name formatName (const char* format, const char* part, const char* size = nullptr, int frame = 0)
{
    Name n;
    if (size == nullptr)
        std::snprintf (n.text, sizeof (n.text), format, part);
    else
        std::snprintf (n.text, sizeof (n.text), format, part, size, frame);
    return n;
}

} // namespace

juce::Rectangle<int> liftSilhouetteRect (int32_t faceKey)
{
    const auto* layout = tubeFaceLayout (faceKey);
    if (layout == nullptr)
        return {};
    return unite (rowRect (findLayoutItem (*layout, "sil_lift.webp")), rowRect (findLayoutItem (*layout, "lift_own")));
}

juce::Rectangle<int> layoutBoundsByPrefix (int32_t faceKey, const std::vector<std::string_view>& prefixes)
{
    const auto* layout = tubeFaceLayout (faceKey);
    if (layout == nullptr)
        return {};
    juce::Rectangle<int> bounds;
    for (size_t i = 0; i < layout->itemCount; ++i)
    {
        const auto& row = layout->items[i];
        if (row.w <= 0 || row.h <= 0)
            continue;
        if (std::any_of (prefixes.begin(), prefixes.end(), [&] (std::string_view p) { return startsWith (row.name, p); }))
            bounds = unite (bounds, { row.x, row.y, row.w, row.h });
    }
    return bounds;
}

// The three prefixes cover each name buildSilhouetteMask draws for a transformer. An image drawn
// there under another prefix would fall outside this area, and a partial rebuild would leave its
// old pixels in the mask.
juce::Rectangle<int> silhouetteBounds (int32_t faceKey, int32_t part)
{
    if (faceKey < 0 || faceKey > 7 || part < 0 || part > 1)
        return {};
    const std::string p = partNames[part];
    const std::string own = "sil_" + p + "_", pit = "sil_pit_" + p, swap = "xsil_" + p + "_";
    return layoutBoundsByPrefix (faceKey, { own, pit, swap });
}

// An image that exists but lies outside the clip still gives true, so a caller's fallback depends
// on the files and not on which band is being drawn.
bool SilhouetteCanvas::draw (std::string_view fileName, std::string_view rowName, int32_t column, bool over)
{
    const auto* layout = tubeFaceLayout (faceKey);
    const auto* row = layout != nullptr ? findLayoutItem (*layout, rowName) : nullptr;
    if (row == nullptr || row->w <= 0 || row->h <= 0)
        return false;

    const juce::Image& image = renderer.silhouetteImage (faceKey, fileName);
    if (! image.isValid())
        return false;

    // The frame's columns start at column x row width in the image; the image may end early.
    const int frameLeft = column * row->w;
    // With a row 200 wide, column 3 starts at x = 600: an image 700 wide leaves 100 pixels to
    // draw, and one 500 wide leaves a negative width, which draws nothing.
    const juce::Rectangle<int> drawn (row->x, row->y,
                                      std::min (row->w, image.getWidth() - frameLeft),
                                      std::min (row->h, image.getHeight()));
    if (drawn.getWidth() <= 0 || drawn.getHeight() <= 0)
        return true;
    const auto area = drawn.getIntersection (clip).getIntersection (canvasBounds());
    if (area.isEmpty() || mask.size() < maskBytes)
        return true;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const int step = pixels.pixelStride;
    const int width = area.getWidth();
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        uint8_t* out = mask.data() + static_cast<size_t> (y) * canvasWidth + area.getX();
        // The area may start inside the row because of the clip, so the offset from the row's
        // corner is added to the frame's own start.
        const uint8_t* bytes = pixels.getPixelPointer (frameLeft + area.getX() - row->x, y - row->y);
        if (over)
        {
            for (int i = 0; i < width; ++i, bytes += step)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (bytes);
                const uint32_t r = p->getRed(), a = p->getAlpha();
                // Red is already multiplied by alpha, so it is added unscaled; the 127 rounds the
                // division to nearest. A mask value of 200 under alpha 128 and red 100 gives (200
                // x 127 + 127) / 255 = 100, plus 100 = 200.
                out[i] = static_cast<uint8_t> (std::min<uint32_t> (255, (out[i] * (255 - a) + 127) / 255 + r));
            }
        }
        else
        {
            // Copy also writes zeros, so a frame can uncover sky that an earlier image had
            // covered.
            for (int i = 0; i < width; ++i, bytes += step)
                out[i] = reinterpret_cast<const juce::PixelARGB*> (bytes)->getRed();
        }
    }
    return true;
}

// Clears the clip, then draws the base, the tube lift and the two transformers, in that order
// because copies replace what lies below them. Pixels outside the clip stay as they were, so a
// mask can be built in bands with one key. The clip is cut to the canvas in place. An empty clip
// draws nothing but still walks the names, which startTurn uses to list the files.
void FaceRenderer::buildSilhouetteMask (std::vector<uint8_t>& mask, const TurnKey& key, juce::Rectangle<int>& clip)
{
    clip = clip.getIntersection (canvasBounds());
    if (clip.isEmpty())
        clip = {};
    if (mask.size() != maskBytes)
        mask.assign (maskBytes, 0);
    for (int y = clip.getY(); y < clip.getBottom(); ++y)
        std::memset (mask.data() + static_cast<size_t> (y) * canvasWidth + clip.getX(), 0, static_cast<size_t> (clip.getWidth()));

    SilhouetteCanvas canvas { mask, key.faceKey, clip, *this };
    // From frame 10 the empty-socket image is tried first, with the normal one as fallback. While
    // names are recorded draw returns false, so both are listed.
    if (key.liftFrame < 10 || ! canvas.draw ("silhouette_empty.webp", "silhouette_empty.webp", 0, false))
        canvas.draw ("silhouette.webp", "silhouette.webp", 0, false);
    if (key.liftFrame >= 0 && key.liftFrame <= 9)
        canvas.draw ("sil_lift.webp", "sil_lift.webp", key.liftFrame, false);

    for (int part = 0; part < 2; ++part)
    {
        // The clamp keeps the index inside sizeNames.
        const int size = std::clamp (part == 0 ? key.supplySize : key.ironSize, 0, 3);
        const int frame = part == 0 ? key.supplyLiftFrame : key.ironLiftFrame;
        if (frame >= 0 && frame <= 10)
        {
            const auto pit = formatName ("sil_pit_%s.webp", partNames[part]);
            canvas.draw (pit.view(), pit.view(), 0, true);
            if (frame <= 9)
            {
                // Supply at size 2 and frame 3 gives "xsil_supply_L_f03.webp". Frame 10 has no
                // swap image, so only the pit is drawn.
                const auto swap = formatName ("xsil_%s_%s_f%02d.webp", partNames[part], sizeNames[size], frame);
                canvas.draw (swap.view(), swap.view(), 0, false);
            }
        }
        else if (size != 1)
        {
            // Sizes S, L and XL all use the S row for their position; M draws nothing and leaves
            // the base as it is.
            const auto sized = formatName ("sil_%s_%s.webp", partNames[part], sizeNames[size], 0);
            const auto row = formatName ("sil_%s_S.webp", partNames[part]);
            canvas.draw (sized.view(), row.view(), 0, true);
        }
    }
}

// Keeps the shown face's images apart from those of a face being prepared, so drawing a turn never
// clears the shown set. Outside a turn, a new face key drops the old set and takes over the
// prepared one if it belongs to that face.
juce::Image& FaceRenderer::silhouetteImage (int32_t faceKey, std::string_view name)
{
    if (silhouetteNames != nullptr)
    {
        silhouetteNames->emplace_back (name);
        static juce::Image none;
        return none;
    }

    ImageMap* map = &silhouettes;
    if (drawingTurn)
    {
        if (faceKey != silhouetteFace)
        {
            if (turnSilhouetteFace != faceKey)
            {
                turnSilhouettes.clear();
                turnSilhouetteFace = faceKey;
            }
            map = &turnSilhouettes;
        }
    }
    else if (faceKey != silhouetteFace)
    {
        silhouettes.clear();
        if (faceKey == turnSilhouetteFace)
        {
            silhouettes.swap (turnSilhouettes);
            turnSilhouetteFace = -1;
        }
        silhouetteFace = faceKey;
    }

    auto found = map->find (name);
    if (found == map->end())
    {
        juce::Image image;
        juce::MemoryBlock bytes;
        // A face key names its tube face, manifest face faceKey + 1.
        const auto faceId = static_cast<uint64_t> (faceKey) + 1;
        if (faceKey >= 0 && faceKey <= 7 && loadFaceFile (faceId, name, bytes))
            image = decodeFaceImage (faceId, name, bytes.getData(), bytes.getSize());
        // SilhouetteCanvas::draw reads the pixels as PixelARGB, so any other format has to be
        // converted first.
        if (image.isValid() && image.getFormat() != juce::Image::ARGB)
            image = image.convertedToFormat (juce::Image::ARGB);
        found = map->emplace (std::string (name), std::move (image)).first;
    }
    return found->second;
}

const std::vector<uint8_t>& FaceRenderer::silhouetteMask (int32_t faceKey, int32_t supplySize, int32_t ironSize,
                                                          int32_t liftFrame, int32_t supplyLiftFrame, int32_t ironLiftFrame)
{
    const auto key = makeTurnKey (faceKey, supplySize, ironSize, liftFrame, supplyLiftFrame, ironLiftFrame);
    const bool built = ! silhouetteMaskBytes.empty();
    if (built && key == maskKey)
        return silhouetteMaskBytes;

    // A finished turn already holds this mask, so the buffers are swapped instead of redrawn.
    // Image and mask may be adopted in either order; the turn ends here if the image went first,
    // otherwise in afterRender.
    if (turn.active && ! turn.maskTaken && turn.key == key && turn.rowsMasked >= canvasHeight)
    {
        silhouetteMaskBytes.swap (turn.mask);
        turn.maskTaken = true;
        maskKey = key;
        if (turn.applied)
            turn = Turn {};
        return silhouetteMaskBytes;
    }

    // The whole canvas is redrawn unless the face is the same and just the tube lift or just the
    // transformers changed. Going from supply size 1 to 2 with the lift unchanged redraws only the
    // supply's bounds; if the lift moves too, the full canvas is used.
    juce::Rectangle<int> area = canvasBounds();
    if (built && key.faceKey == maskKey.faceKey)
    {
        const bool supplyChanged = key.supplySize != maskKey.supplySize || key.supplyLiftFrame != maskKey.supplyLiftFrame;
        const bool ironChanged = key.ironSize != maskKey.ironSize || key.ironLiftFrame != maskKey.ironLiftFrame;
        if (! supplyChanged && ! ironChanged)
            area = liftSilhouetteRect (key.faceKey);
        else if (key.liftFrame == maskKey.liftFrame)
            area = unite (supplyChanged ? silhouetteBounds (key.faceKey, 0) : juce::Rectangle<int>(),
                          ironChanged ? silhouetteBounds (key.faceKey, 1) : juce::Rectangle<int>());
    }

    buildSilhouetteMask (silhouetteMaskBytes, key, area);
    maskKey = key;

    // Swap frames are released only when neither the mask nor the last rendered state is in a
    // swap. afterRender makes the matching check, so whichever leaves the swap last evicts them.
    if (key.supplyLiftFrame >= 0 || key.ironLiftFrame >= 0)
        swapFramesUsed = true;
    else if (swapFramesUsed && ! (hasLastState && (lastState.supplyLiftFrame >= 0 || lastState.ironLiftFrame >= 0)))
        evictSwapFrames();
    return silhouetteMaskBytes;
}

} // namespace gstk::face
