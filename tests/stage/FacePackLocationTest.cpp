// Where the face pack is looked for and how its stamp is checked.
#include "tests/stage/FacePackTestSupport.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{

using gstk::face::FacePackStatus;

// Sixteen characters, which the sizes in make() rely on: the stamp, one tab and 47 spaces come to
// 64 bytes.
constexpr const char* testStamp = "0123456789abcdef";

// What make() lays out at one candidate path. A row of the table below pairs two of them, one for
// the user's folder and one for the common one.
enum class Candidate
{
    absent,
    plainFile,    // a file where the folder should be
    noStamp,      // a folder without FACE
    emptyStamp,
    wrongStamp,
    stampFolder,  // FACE is a directory
    upperStamp,
    paddedStamp,  // the stamp, "\r\n" and a space
    rightStamp,
    fullStamp,    // the stamp padded with white space to the longest FACE that is read (64 bytes)
    longStamp,    // one byte more than that
    hugeStamp,    // the stamp, then a hole to 2 GiB
    fifoStamp,    // FACE a FIFO that no one writes
    zeroStamp,    // FACE a symbolic link to /dev/zero
    linkedStamp,  // FACE a symbolic link to a file holding the stamp
};

// Builds one candidate under a fresh root. Each call handles one path, so the user and common
// folders of a case are made independently, and noStamp matches no branch below the directory
// creation and leaves an empty folder.
void make (const juce::File& folder, Candidate candidate)
{
    if (candidate == Candidate::absent)
        return;
    if (candidate == Candidate::plainFile)
    {
        // The parent (root/user or root/common) does not exist yet, and a file cannot be created
        // without it.
        folder.getParentDirectory().createDirectory();
        folder.replaceWithText ("not a folder");
        return;
    }
    folder.createDirectory();
    const auto face = folder.getChildFile ("FACE");
    // Of the text variants, fullStamp is 16 + 1 + 47 = 64 bytes and longStamp 16 + 1 + 48 = 65, so
    // the pair sits on either side of the read limit while both would trim to the right stamp.
    if (candidate == Candidate::emptyStamp)
        face.replaceWithText ("");
    else if (candidate == Candidate::wrongStamp)
        face.replaceWithText ("fedcba9876543210\n");
    else if (candidate == Candidate::stampFolder)
        face.createDirectory();
    else if (candidate == Candidate::upperStamp)
        face.replaceWithText (juce::String (testStamp).toUpperCase());
    else if (candidate == Candidate::paddedStamp)
        face.replaceWithText (juce::String (testStamp) + "\r\n ");
    else if (candidate == Candidate::rightStamp)
        face.replaceWithText (testStamp);
    else if (candidate == Candidate::fullStamp || candidate == Candidate::longStamp)
        face.replaceWithText (juce::String (testStamp) + "\t"
                              + juce::String::repeatedString (" ", candidate == Candidate::fullStamp ? 47 : 48));
    else if (candidate == Candidate::hugeStamp)
    {
        // The stamp goes in first and the file is extended afterwards, so the right text stands at
        // the start and the size alone must make the check fail.
        face.replaceWithText (testStamp);
        // 2 << 30 is 2147483648, one more than a 32-bit int holds, hence the wide type. The added
        // range reads as zeros.
        std::filesystem::resize_file (face.getFullPathName().toStdString(), std::uintmax_t { 2 } << 30);
    }
    else if (candidate == Candidate::fifoStamp)
        ::mkfifo (face.getFullPathName().toRawUTF8(), 0600);
    else if (candidate == Candidate::zeroStamp)
        std::filesystem::create_symlink ("/dev/zero", face.getFullPathName().toStdString());
    else if (candidate == Candidate::linkedStamp)
    {
        // The target lies beside the folder, not in it. The user and common candidates have
        // different parents, so their targets cannot collide.
        const auto target = folder.getSiblingFile ("stamp-elsewhere");
        target.replaceWithText (testStamp);
        std::filesystem::create_symlink (target.getFullPathName().toStdString(), face.getFullPathName().toStdString());
    }
}

TEST (FacePackLocation, StatusAndFolderForEveryPairOfCandidates)
{
    // Which of the two candidates the result must name; none stands for an empty path.
    enum class Found { none, user, common };
    struct Case
    {
        const char* what;
        Candidate user, common;
        FacePackStatus status;
        Found folder;
    };
    // The rows fix this rule: the first candidate with the right stamp wins, even after a wrong
    // one; failing that, the first existing directory is reported as WrongVersion; with no
    // directory at all the status is Missing. The FIFO and /dev/zero rows also guard against a
    // reader that blocks: opening a FIFO for plain reading waits for a writer, and /dev/zero has
    // no end, so such a reader would hang here instead of failing.
    const Case cases[] {
        { "no folder at all", Candidate::absent, Candidate::absent, FacePackStatus::Missing, Found::none },
        { "a folder without FACE", Candidate::noStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "an empty FACE", Candidate::emptyStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "another pack's FACE", Candidate::wrongStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "FACE a directory", Candidate::stampFolder, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "the stamp in upper case", Candidate::upperStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "the stamp with a line break and a space", Candidate::paddedStamp, Candidate::absent, FacePackStatus::Ok, Found::user },
        { "user wrong, common right", Candidate::wrongStamp, Candidate::rightStamp, FacePackStatus::Ok, Found::common },
        { "both wrong", Candidate::wrongStamp, Candidate::emptyStamp, FacePackStatus::WrongVersion, Found::user },
        { "common wrong only", Candidate::absent, Candidate::wrongStamp, FacePackStatus::WrongVersion, Found::common },
        { "a plain file counts as absent", Candidate::plainFile, Candidate::absent, FacePackStatus::Missing, Found::none },
        { "a plain file, common right", Candidate::plainFile, Candidate::rightStamp, FacePackStatus::Ok, Found::common },
        { "both right", Candidate::rightStamp, Candidate::rightStamp, FacePackStatus::Ok, Found::user },
        { "the stamp padded to the longest FACE read", Candidate::fullStamp, Candidate::absent, FacePackStatus::Ok, Found::user },
        { "one byte longer than that", Candidate::longStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "the stamp in a 2 GiB file", Candidate::hugeStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "FACE a FIFO", Candidate::fifoStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "FACE a FIFO, common right", Candidate::fifoStamp, Candidate::rightStamp, FacePackStatus::Ok, Found::common },
        { "FACE a link to /dev/zero", Candidate::zeroStamp, Candidate::absent, FacePackStatus::WrongVersion, Found::user },
        { "FACE a link to the stamp", Candidate::linkedStamp, Candidate::absent, FacePackStatus::Ok, Found::user },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // createTempFile only picks an unused name, so the directory has to be made separately. A
        // root per row keeps one case's files out of the next.
        const auto root = juce::File::createTempFile ("facepack-location");
        root.createDirectory();
        const auto user = root.getChildFile ("user").getChildFile ("Face");
        const auto common = root.getChildFile ("common").getChildFile ("Face");
        make (user, c.user);
        make (common, c.common);

        // Both paths are passed in, so the result depends on neither the home directory nor the
        // state kept by facePackStatus().
        const auto location = gstk::face::locateFacePack ({ user, common }, testStamp);
        EXPECT_EQ (location.status, c.status);
        const auto expected = c.folder == Found::user ? user.getFullPathName()
                              : c.folder == Found::common ? common.getFullPathName() : juce::String();
        // A failed EXPECT carries on, so the root is deleted for a failing row too.
        EXPECT_EQ (location.folder, expected);
        root.deleteRecursively();
    }
}

// The order matters as much as the paths, because locateFacePack prefers the earlier of two good
// folders.
TEST (FacePackLocation, CandidatesAreTheUsersThenTheCommonFolder)
{
    // Must exist before the candidates are asked for, as the first one is expected under its path.
    gstk::test::TemporaryHome home;
    const auto candidates = gstk::face::candidateFaceFolders();
    ASSERT_EQ (candidates.size(), 2u);
    EXPECT_EQ (candidates[0].getFullPathName(), juce::String (home.path()) + "/.config/Kestrune/Glowstack/Face");
    EXPECT_EQ (candidates[1].getFullPathName(), juce::String ("/opt/Kestrune/Glowstack/Face"));
}

// The located status is kept until resetFacePackState(), so the test resets it wherever it wants a
// new search.
TEST (FacePackLocation, StatusIsLocatedOncePerProcess)
{
    gstk::test::TemporaryHome home;
    // Forgets whatever an earlier test in this process located.
    gstk::face::detail::resetFacePackState();
    ASSERT_EQ (gstk::face::facePackStatus(), FacePackStatus::Missing);

    // Installing the pack takes effect in the next process only.
    gstk::test::installFacePack (home);
    // The pack is in place by now, yet the kept answer stands.
    EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Missing);

    gstk::face::detail::resetFacePackState();
    EXPECT_EQ (gstk::face::facePackStatus(), FacePackStatus::Ok);
    // Drops the Ok found in this temporary home, which would otherwise outlive the home and reach
    // later tests.
    gstk::face::detail::resetFacePackState();
}

} // namespace
