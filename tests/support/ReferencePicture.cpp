/*
 * Compares screenshots with stored PNG pictures and turns the result into a test assertion. The
 * comparison counts differing pixels below the header band, and the assertion adds the loading,
 * the error messages and, on a mismatch, two pictures for a person to look at. Both use the same
 * pixel tolerance and band height, so the difference picture agrees with the count.
 */
#include "tests/support/ReferencePicture.h"

#include <cstdlib>

namespace gstk::test
{

juce::File referencePictureFile (const juce::String& name)
{
    return juce::File (GLOWSTACK_REFERENCE_DIR).getChildFile (name + ".png");
}

juce::Image loadReferencePicture (const juce::String& name)
{
    const auto file = referencePictureFile (name);
    if (! file.existsAsFile())
        return {};
    auto image = juce::ImageFileFormat::loadFrom (file);
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : juce::Image();
}

// Rounds up, so a partly covered row still belongs to the band: 720 gives 50, and 540 gives 38
// from 37.5.
int headerBandRows (int pictureHeight) noexcept { return (50 * pictureHeight + 719) / 720; }

namespace
{

// Alpha is ignored. Red values 10 and 12 still agree, 10 and 13 do not.
bool pixelOff (const juce::Colour a, const juce::Colour b) noexcept
{
    return std::abs (a.getRed() - b.getRed()) > 2 || std::abs (a.getGreen() - b.getGreen()) > 2
           || std::abs (a.getBlue() - b.getBlue()) > 2;
}

juce::Rectangle<int> wholeWhenEmpty (const juce::Image& screenshot, juce::Rectangle<int> area)
{
    return area.isEmpty() ? screenshot.getBounds() : area;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an older picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace

PictureDifference compareWithReference (const juce::Image& screenshot, const juce::Image& reference,
                                        juce::Rectangle<int> area)
{
    PictureDifference d;
    // The untouched result has sameSize false, so an invalid image never counts as a match.
    if (! screenshot.isValid() || ! reference.isValid())
        return d;
    area = wholeWhenEmpty (screenshot, area);
    // The area must also lie inside the screenshot, because the loop below reads at area offsets
    // without checking bounds.
    d.sameSize = area.getWidth() == reference.getWidth() && area.getHeight() == reference.getHeight()
                 && screenshot.getBounds().contains (area);
    if (! d.sameSize)
        return d;

    const juce::Image::BitmapData shot (screenshot, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData ref (reference, juce::Image::BitmapData::readOnly);
    // For a 1280x720 reference this compares 1280 * 670 = 857600 pixels, of which matches()
    // tolerates 857.
    for (int y = headerBandRows (reference.getHeight()); y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            ++d.comparedPixels;
            if (pixelOff (shot.getPixelColour (area.getX() + x, area.getY() + y), ref.getPixelColour (x, y)))
            {
                // The old count is tested, so only the first differing pixel is kept, in
                // coordinates relative to the area.
                if (d.offPixels++ == 0)
                    d.firstOff = { x, y };
            }
        }
    return d;
}

testing::AssertionResult matchesReference (const juce::Image& screenshot, const juce::String& referenceName,
                                           const juce::String& label, juce::Rectangle<int> area)
{
    const auto reference = loadReferencePicture (referenceName);
    if (! reference.isValid())
        return testing::AssertionFailure() << "no reference picture " << referencePictureFile (referenceName).getFullPathName();
    if (! screenshot.isValid())
        return testing::AssertionFailure() << "no screenshot (" << label << ")";

    area = wholeWhenEmpty (screenshot, area);
    const auto d = compareWithReference (screenshot, reference, area);
    if (d.matches())
        return testing::AssertionSuccess();

    const auto folder = referencePictureFile (referenceName).getParentDirectory();
    const auto stem = referenceName + "." + label;
    // An area that runs off the screenshot yields a smaller picture here, which is why the loops
    // below stop at the smaller of the two sizes.
    const auto shown = screenshot.getClippedImage (area.getIntersection (screenshot.getBounds())).createCopy();
    writePng (shown, folder.getChildFile (stem + ".png"));

    juce::Image diff (juce::Image::ARGB, reference.getWidth(), reference.getHeight(), true);
    {
        // The scope ends the drawing before single pixels are set on the same image.
        juce::Graphics g (diff);
        g.drawImageAt (reference, 0, 0);
        g.fillAll (juce::Colours::black.withAlpha (0.6f));
    }
    // Unlike the comparison, this starts at row 0: differences in the header band show in orange
    // but do not add to the reported count.
    for (int y = 0; y < std::min (reference.getHeight(), shown.getHeight()); ++y)
        for (int x = 0; x < std::min (reference.getWidth(), shown.getWidth()); ++x)
            if (pixelOff (shown.getPixelAt (x, y), reference.getPixelAt (x, y)))
                diff.setPixelAt (x, y, y < headerBandRows (reference.getHeight()) ? juce::Colours::orange
                                                                                  : juce::Colours::red);
    writePng (diff, folder.getChildFile (stem + ".diff.png"));

    auto failure = testing::AssertionFailure() << label << " against " << referenceName << ": ";
    if (! d.sameSize)
        return failure << "the area is " << area.getWidth() << "x" << area.getHeight() << ", the reference "
                       << reference.getWidth() << "x" << reference.getHeight() << "; see " << stem << ".png";
    return failure << d.offPixels << " of " << d.comparedPixels << " pixels off, the first at (" << d.firstOff.x
                   << ", " << d.firstOff.y << "); see " << stem << ".png and " << stem << ".diff.png";
}

} // namespace gstk::test
