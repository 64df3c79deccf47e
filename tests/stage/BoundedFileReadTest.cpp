// Reading a small pack file whole: only a regular file within the bound is read, and nothing put in
// its place blocks or is read without end.
#include "stage/BoundedFileRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns. An existing file is emptied first.
void writeBytes (const fs::path& path, const std::string& bytes)
{
    std::ofstream (path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST (BoundedFileRead, ReadsOnlyARegularFileWithinTheBound)
{
    // Kept tiny so that files of 8 and 9 bytes test both sides of the limit.
    constexpr std::size_t bound = 8;
    struct Case
    {
        const char* what;
        void (*make) (const fs::path& file, const fs::path& folder);
        const char* expected; // null: refused
    };
    // An empty string and null both expect an empty buffer, but the first must be reported as a
    // successful read and the second as a refusal.
    const Case cases[] {
        { "a file of the bound", [] (const fs::path& f, const fs::path&) { writeBytes (f, "12345678"); }, "12345678" },
        { "an empty file", [] (const fs::path& f, const fs::path&) { writeBytes (f, ""); }, "" },
        { "a link to a regular file",
          [] (const fs::path& f, const fs::path& folder) {
              // The target lies in the case's own folder, so it is removed together with the link.
              writeBytes (folder / "target", "abc");
              fs::create_symlink (folder / "target", f);
          },
          "abc" },
        { "one byte over the bound", [] (const fs::path& f, const fs::path&) { writeBytes (f, "123456789"); }, nullptr },
        { "a 2 GiB sparse file",
          [] (const fs::path& f, const fs::path&) {
              // Growing the file to 2,147,483,648 bytes writes no data, so the case costs hardly
              // any disk space where sparse files are supported.
              writeBytes (f, "1234");
              fs::resize_file (f, std::uintmax_t { 2 } << 30);
          },
          nullptr },
        { "a FIFO no one writes", [] (const fs::path& f, const fs::path&) { ASSERT_EQ (::mkfifo (f.c_str(), 0600), 0); }, nullptr },
        { "a link to /dev/zero", [] (const fs::path& f, const fs::path&) { fs::create_symlink ("/dev/zero", f); }, nullptr },
        { "a directory", [] (const fs::path& f, const fs::path&) { fs::create_directory (f); }, nullptr },
        { "a dangling link", [] (const fs::path& f, const fs::path& folder) { fs::create_symlink (folder / "gone", f); }, nullptr },
        { "missing", [] (const fs::path&, const fs::path&) {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // createTempFile only picks an unused name; the folder itself is made in the next step.
        const auto folder = fs::path (juce::File::createTempFile ("bounded-read").getFullPathName().toStdString());
        fs::create_directories (folder);
        const auto file = folder / "FILE";
        c.make (file, folder);

        // The buffer starts with nine bytes of old content, so a refused read that fails to clear
        // it, or a good one that appends to it, is noticed.
        juce::MemoryBlock out ("left over", 9);
        const auto read = gstk::face::readBoundedRegularFile (juce::File (file.string()), bound, out);
        EXPECT_EQ (read, c.expected != nullptr);
        EXPECT_EQ (out.toString().toStdString(), c.expected != nullptr ? c.expected : "");
        // Links are removed as links, so what they point to outside the folder, such as /dev/zero,
        // is left alone.
        fs::remove_all (folder);
    }
}

} // namespace
