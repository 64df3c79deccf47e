// Reading pack files through the manifest, on a copy of the built pack in a temporary home.
#include "tests/stage/FacePackTestSupport.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{

using gstk::face::FacePackStatus;
namespace fs = std::filesystem;

// googletest builds a new fixture for each test, so each one gets its own home and may damage the
// pack freely. The pack state outlives the fixture, which is why it is reset on both sides of a
// test.
class FaceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy is put in place before the reset, so the status a test reads comes from this
        // copy and not from an earlier one.
        pack = gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
    }
    void TearDown() override { gstk::face::detail::resetFacePackState(); }

    // The manifest row is dereferenced unchecked: the name must be listed for that face. The path
    // comes from the row because it need not lie in the face's own folder.
    fs::path fileOf (std::uint64_t faceId, std::string_view name)
    {
        return pack / std::string (gstk::test::manifestRow (faceId, name)->relativePath);
    }

    gstk::test::TemporaryHome home;
    fs::path pack;
};

TEST_F (FaceFileTest, ReadsAListedFileWhole)
{
    // The size must equal the manifest's, and decoding then shows that the bytes are a usable
    // image too.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (gstk::face::loadFaceFile (1, "cold.webp", bytes));
    EXPECT_EQ ((std::int64_t) bytes.getSize(), (std::int64_t) gstk::test::manifestRow (1, "cold.webp")->bytes);
    EXPECT_FALSE (gstk::face::decodeFaceImage (1, "cold.webp", bytes.getData(), bytes.getSize()).isNull());
    EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Ok);
}

TEST_F (FaceFileTest, UnlistedNamesFailWithoutDamage)
{
    struct Case
    {
        std::uint64_t faceId;
        const char* name;
    };
    // The lookup is exact: a missing extension, another letter case, a face number outside the
    // list or a file that belongs to other faces all fail.
    const Case cases[] { { 1, "missing.webp" }, { 1, "cold" }, { 1, "COLD.webp" }, { 0, "cold.webp" }, { 11, "cold.webp" },
                         { 2, "heat_full_l.webp" } /* push-pull only */ };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The block starts with 9 bytes so that a failed load has to empty it, not just leave it
        // alone.
        juce::MemoryBlock bytes ("left over", 9);
        EXPECT_FALSE (gstk::face::loadFaceFile (c.faceId, c.name, bytes));
        EXPECT_EQ (bytes.getSize(), 0u);
    }
    // Asking for an unlisted name says nothing about the files on disk, so it must not mark the
    // pack as damaged.
    EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Ok);
}

TEST_F (FaceFileTest, AFileUnlikeTheManifestDamagesThePackButGoodFilesStillRead)
{
    struct Case
    {
        const char* what;
        void (*damage) (const fs::path&);
    };
    // The last two cases are about not hanging: opening a FIFO for reading normally waits for a
    // writer, and /dev/zero never reaches an end. The load has to reject them without waiting or
    // reading to the end.
    const Case cases[] {
        { "truncated", [] (const fs::path& p) { fs::resize_file (p, fs::file_size (p) - 1); } },
        { "missing", [] (const fs::path& p) { fs::remove (p); } },
        { "a directory in its place", [] (const fs::path& p) { fs::remove (p); fs::create_directory (p); } },
        { "one byte longer", [] (const fs::path& p) { fs::resize_file (p, fs::file_size (p) + 1); } },
        { "a FIFO in its place", [] (const fs::path& p) { fs::remove (p); ::mkfifo (p.c_str(), 0600); } },
        { "a link to /dev/zero in its place", [] (const fs::path& p) { fs::remove (p); fs::create_symlink ("/dev/zero", p); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs a whole pack and a cleared state, because the damage stays on disk and
        // the Damaged status stays once set.
        pack = gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
        c.damage (fileOf (0, "knob_tight.webp"));

        juce::MemoryBlock bytes ("left over", 9);
        EXPECT_FALSE (gstk::face::loadFaceFile (0, "knob_tight.webp", bytes));
        EXPECT_EQ (bytes.getSize(), 0u);
        EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Damaged);

        // The rest of the pack still serves, and the pack stays damaged.
        EXPECT_TRUE (gstk::face::loadFaceFile (1, "cold.webp", bytes));
        EXPECT_GT (bytes.getSize(), 0u);
        EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Damaged);
    }
}

TEST_F (FaceFileTest, CorruptBytesOfTheRightSizeReadButDoNotDecode)
{
    const auto path = fileOf (0, "pilot.webp");
    {
        // Opening for both reading and writing keeps the file from being truncated, so its length
        // still matches the manifest. The inner scope closes the stream, which flushes the junk
        // before the load.
        std::fstream file (path, std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk (64, '\x5a');
        // The first 12 bytes are the RIFF header of a WebP file; the junk begins right after it,
        // on the first chunk header.
        file.seekp (12);
        file.write (junk.data(), (std::streamsize) junk.size());
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (gstk::face::loadFaceFile (0, "pilot.webp", bytes));
    EXPECT_TRUE (gstk::face::decodeFaceImage (0, "pilot.webp", bytes.getData(), bytes.getSize()).isNull());
    // Loading compares the size and not the content, and a failed decode does not change the pack
    // status.
    EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Ok);
}

TEST_F (FaceFileTest, NothingReadsFromAMissingOrWrongPack)
{
    struct Case
    {
        const char* what;
        void (*spoil) (const fs::path&);
        FacePackStatus status;
    };
    // The two ways a whole pack can be unusable have their own statuses: no folder at all, or a
    // FACE file with another stamp. Neither counts as Damaged.
    const Case cases[] {
        { "missing", [] (const fs::path& p) { fs::remove_all (p); }, FacePackStatus::Missing },
        { "wrong stamp", [] (const fs::path& p) { std::ofstream (p / "FACE") << "0000000000000000\n"; }, FacePackStatus::WrongVersion },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pack = gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
        // The pack is spoiled after the reset and before the first load, so that load is the one
        // that must notice.
        c.spoil (pack);
        juce::MemoryBlock bytes;
        EXPECT_FALSE (gstk::face::loadFaceFile (1, "cold.webp", bytes));
        EXPECT_EQ (bytes.getSize(), 0u);
        EXPECT_EQ (gstk::face::facePackStatus(), c.status);
    }
}

TEST_F (FaceFileTest, ARowOfALaterFaceReadsTheEarlierFacesFile)
{
    // Finds the first row whose path lies outside the folder of its own face, so the test does not
    // depend on which file happens to be shared.
    const gstk::face::FaceFile* shared = nullptr;
    for (std::size_t i = 0; i < gstk::face::faceFileCount && shared == nullptr; ++i)
    {
        const auto& row = gstk::face::faceFiles[i];
        // The slash makes the whole folder name count: without it a folder "a" would also match a
        // path in "ab".
        const auto folder = std::string (gstk::face::faceLayouts[row.faceId].folder) + "/";
        if (row.relativePath.substr (0, folder.size()) != folder)
            shared = &row;
    }
    // Without such a row the test would have nothing to check, so it fails here instead of passing
    // empty.
    ASSERT_NE (shared, nullptr);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (gstk::face::loadFaceFile (shared->faceId, shared->name, bytes));
    juce::MemoryBlock expected;
    // Reads the file directly at its manifest path, past the loader, as an independent copy to
    // compare with.
    ASSERT_TRUE (juce::File ((pack / std::string (shared->relativePath)).string()).loadFileAsData (expected));
    EXPECT_EQ (bytes, expected);
}

} // namespace
