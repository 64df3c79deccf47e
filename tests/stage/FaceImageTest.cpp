// Decoding WebP bytes, the size limits, and halving.
#include "tests/stage/FacePackTestSupport.h"

#include <webp/mux.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{

using gstk::test::decode;
using gstk::test::solidWebp;

// Encodes an 8x8 animation, red then blue, as input for a decoder that must accept still images
// only. The results of the encoder calls are not checked here; the caller asserts that bytes came
// out.
std::vector<std::uint8_t> animatedWebp()
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit (&options);
    auto* encoder = WebPAnimEncoderNew (8, 8, &options);
    WebPConfig config;
    WebPConfigInit (&config);
    config.lossless = 1;
    WebPPicture frame;
    WebPPictureInit (&frame);
    // Has to be set before WebPPictureAlloc, which then allocates the argb buffer that the loop
    // fills; otherwise it would allocate YUV planes.
    frame.use_argb = 1;
    frame.width = 8;
    frame.height = 8;
    WebPPictureAlloc (&frame);
    // Two unlike frames: a single frame would come out as a still image.
    for (int i = 0; i < 2; ++i)
    {
        for (int p = 0; p < 64; ++p)
            frame.argb[p] = i == 0 ? 0xffff0000u : 0xff0000ffu;
        WebPAnimEncoderAdd (encoder, &frame, i * 100, &config);
    }
    // A null frame ends the animation and its timestamp gives the end of the last frame: blue
    // starts at 100 ms and lasts until 200.
    WebPAnimEncoderAdd (encoder, nullptr, 200, nullptr);
    WebPData data;
    WebPDataInit (&data);
    WebPAnimEncoderAssemble (encoder, &data);
    // The bytes are copied out before WebPDataClear frees the assembled buffer.
    std::vector<std::uint8_t> bytes (data.bytes, data.bytes + data.size);
    WebPDataClear (&data);
    WebPPictureFree (&frame);
    WebPAnimEncoderDelete (encoder);
    return bytes;
}

// A lossless WebP header claiming another size: the 14-bit width and height fields after the
// signature byte at offset 20.
std::vector<std::uint8_t> withSize (std::vector<std::uint8_t> bytes, int width, int height)
{
    // The four bytes after the signature are one little-endian word: 14 bits of width, 14 of
    // height and 4 more on top. The input must be at least 25 bytes long.
    std::uint32_t bits = (std::uint32_t) bytes[21] | (std::uint32_t) bytes[22] << 8 | (std::uint32_t) bytes[23] << 16
                         | (std::uint32_t) bytes[24] << 24;
    // Both fields store the size minus one, so 16383 is written as 16382 (0x3ffe). The mask keeps
    // the top four bits as they were; the pixel data is not touched and no longer fits the header.
    bits = (bits & 0xf0000000u) | (std::uint32_t) (width - 1) | (std::uint32_t) (height - 1) << 14;
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) (21 + i)] = (std::uint8_t) (bits >> (8 * i));
    return bytes;
}

TEST (DecodeWebp, RefusesWhatIsNotAStillImage)
{
    const auto still = solidWebp (4, 4);
    // Half of the file keeps a valid start, so the refusal has to come from the missing data and
    // not from an unknown format.
    const auto truncated = std::vector<std::uint8_t> (still.begin(), still.begin() + (std::ptrdiff_t) still.size() / 2);
    const std::vector<std::uint8_t> garbage (200, 0x37);
    const auto animated = animatedWebp();
    // Empty bytes would be refused too, and the animation check below would then pass without
    // testing anything.
    ASSERT_FALSE (animated.empty());

    EXPECT_FALSE (decode (still).isNull());
    EXPECT_TRUE (gstk::face::decodeWebp (nullptr, 100).isNull());
    EXPECT_TRUE (gstk::face::decodeWebp (still.data(), 0).isNull());
    EXPECT_TRUE (decode (garbage).isNull());
    EXPECT_TRUE (decode (truncated).isNull());
    EXPECT_TRUE (decode (animated).isNull());
}

TEST (DecodeWebp, SidesUpTo16383Pixels)
{
    // 16383 is the largest side the WebP encoder accepts, so the wider header below has to be made
    // by hand.
    const auto widest = solidWebp (16383, 1);
    const auto image = decode (widest);
    ASSERT_FALSE (image.isNull());
    EXPECT_EQ (image.getWidth(), 16383);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    // One more in the 14-bit width field: 16384 pixels.
    auto tooWide = widest;
    // The field holds 16382, whose low byte is 0xfe. Adding one gives 0xff with no carry into the
    // next byte, so the header now claims 16384.
    tooWide[21] = (std::uint8_t) (tooWide[21] + 1);
    EXPECT_TRUE (decode (tooWide).isNull());
}

TEST (DecodeWebp, PremultipliesWithRounding)
{
    // Red 255 at alpha 255, 128, 1 and 0 (the last keeps its colour in the file).
    const std::vector<std::uint8_t> bgra { 0, 0, 255, 255, 0, 0, 255, 128, 0, 0, 255, 1, 0, 0, 255, 0 };
    const auto image = decode (gstk::test::encodeWebp (4, 1, bgra));
    ASSERT_FALSE (image.isNull());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // For partial alpha the values fit (255 x alpha + 127) >> 8: alpha 128 gives 32767 >> 8 = 127
    // and alpha 1 gives 382 >> 8 = 1. Full alpha leaves the colour at 255, and alpha 0 clears it.
    const int expectedRed[] { 255, 127, 1, 0 };
    const int expectedAlpha[] { 255, 128, 1, 0 };
    for (int x = 0; x < 4; ++x)
    {
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, 0));
        EXPECT_EQ ((int) p->getRed(), expectedRed[x]) << x;
        EXPECT_EQ ((int) p->getAlpha(), expectedAlpha[x]) << x;
        EXPECT_EQ ((int) p->getGreen(), 0);
    }
}

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
// In a process that may not map 1 GiB, a header claiming 16383 x 16383 pixels gives a null image
// instead of an exception or a write through a null pointer.
[[noreturn]] void decodeHugeUnderLimitedMemory()
{
    // The input is encoded before the limit is set, so that the decode is what meets it. At 4
    // bytes a pixel, 16383 x 16383 needs 1073610756 bytes, well over the 900 MiB allowed below.
    const auto huge = withSize (solidWebp (2, 2), 16383, 16383);
    const rlimit limit { 900u << 20, 900u << 20 };
    setrlimit (RLIMIT_AS, &limit);
    // The result leaves the child process as its exit code; an exception or a crash would end it
    // in another way and fail the test.
    std::exit (decode (huge).isNull() ? 0 : 1);
}

TEST (DecodeWebpDeathTest, AHugeHeaderUnderLimitedMemoryGivesNull)
{
    // The threadsafe style starts the test program anew for the child. The memory limit ends with
    // that process and does not reach the other tests.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (decodeHugeUnderLimitedMemory(), ::testing::ExitedWithCode (0), "");
}
#endif

TEST (DecodeFaceImage, RefusesAnImageLargerThanItsRowTimesItsFrames)
{
    const auto& knob = gstk::test::row (0, "knob_tight.webp");
    // A row without a width would make both images below zero pixels wide.
    ASSERT_GT (knob.w, 0);
    // The sheet for this row may be 8 frames across and 16 down. Exactly that size is accepted,
    // and one more column of frames is refused.
    const auto exact = solidWebp (8 * knob.w, 16 * knob.h);
    const auto wider = solidWebp (9 * knob.w, 16 * knob.h);
    EXPECT_FALSE (gstk::face::decodeFaceImage (0, "knob_tight.webp", exact.data(), exact.size()).isNull());
    EXPECT_TRUE (gstk::face::decodeFaceImage (0, "knob_tight.webp", wider.data(), wider.size()).isNull());

    // A header claiming the largest WebP never reaches the decoder for a small row.
    const auto huge = withSize (solidWebp (2, 2), 16383, 16383);
    EXPECT_TRUE (gstk::face::decodeFaceImage (0, "pilot.webp", huge.data(), huge.size()).isNull());
    // The same bytes decode under their own row above, so the null image here comes from the
    // unknown name.
    EXPECT_TRUE (gstk::face::decodeFaceImage (1, "no_such_row.webp", exact.data(), exact.size()).isNull());
}

juce::Image imageOf (int w, int h, std::uint32_t (*pixel) (int x, int y))
{
    // The image is not cleared, since the loop sets each pixel. setARGB stores the four bytes as
    // given, so the callback must return premultiplied values.
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = pixel (x, y);
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                ->setARGB ((juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v);
        }
    return image;
}

TEST (HalveImage, AveragesEachByteOfTwoByTwoBlocks)
{
    // 3x3: the third row and column are dropped; each byte rounds (sum + 2) >> 2.
    const auto image = imageOf (3, 3, [] (int x, int y) -> std::uint32_t {
        // The dropped row and column are all 0xff, so reading any of them would raise the
        // averages.
        const std::uint32_t block[2][2] { { 0xff102030u, 0xfd112233u }, { 0x80010203u, 0x7f000000u } };
        return x < 2 && y < 2 ? block[y][x] : 0xffffffffu;
    });
    const auto half = gstk::face::halveImage (image);
    ASSERT_EQ (half.getWidth(), 1);
    ASSERT_EQ (half.getHeight(), 1);
    const juce::Image::BitmapData data (half, juce::Image::BitmapData::readOnly);
    const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (0, 0));
    EXPECT_EQ ((int) p->getAlpha(), (0xff + 0xfd + 0x80 + 0x7f + 2) >> 2);
    // Red adds up to 16 + 17 + 1 + 0 = 34, a mean of 8.5; with the 2 added, 36 >> 2 = 9. Plain
    // truncation would give 8.
    EXPECT_EQ ((int) p->getRed(), (0x10 + 0x11 + 0x01 + 0x00 + 2) >> 2);
    EXPECT_EQ ((int) p->getGreen(), (0x20 + 0x22 + 0x02 + 0x00 + 2) >> 2);
    EXPECT_EQ ((int) p->getBlue(), (0x30 + 0x33 + 0x03 + 0x00 + 2) >> 2);

    // A single column holds no 2x2 block, so the width would be zero and the result is a null
    // image, as it is for a null input.
    EXPECT_TRUE (gstk::face::halveImage (imageOf (1, 5, [] (int, int) { return 0xffffffffu; })).isNull());
    EXPECT_TRUE (gstk::face::halveImage ({}).isNull());
}

TEST (HalveImage, ConvertsOtherFormatsToArgb)
{
    juce::Image rgb (juce::Image::RGB, 4, 2, false);
    rgb.clear (rgb.getBounds(), juce::Colour (0xff402010));
    const auto half = gstk::face::halveImage (rgb);
    ASSERT_EQ (half.getFormat(), juce::Image::ARGB);
    ASSERT_EQ (half.getWidth(), 2);
    // All pixels are alike, so averaging keeps the colour; what is tested is the conversion, with
    // alpha 255 for a format that has none.
    EXPECT_EQ (half.getPixelAt (1, 0).getARGB(), 0xff402010u);
}

} // namespace
