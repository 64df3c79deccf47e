/*
 * Maps a typed preset name to a file inside one folder, then reads or replaces that file and
 * reports failure through the return value. stemForSaving cleans the name, and fileFor checks the
 * stem again before building the path. Refused names come back as an empty string or empty File,
 * which read turns into no result.
 */
#include "state/PresetFiles.h"

#include <filesystem>

namespace gstk::presetfiles
{

namespace
{

bool isControl (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

juce::String withoutControls (const juce::String& text)
{
    juce::String result;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControl (c))
            result += juce::String::charToString (c);
    return result;
}

} // namespace

juce::String cleanTypedName (const juce::String& typedName)
{
    return withoutControls (typedName).trim();
}

juce::String stemForSaving (const juce::String& typedName)
{
    // Trimmed a second time because removing refused characters can expose blanks: "/ Lead"
    // becomes " Lead" and then "Lead".
    const auto stem = juce::File::createLegalFileName (cleanTypedName (typedName)).trim();
    return isUsableStem (stem) ? stem : juce::String();
}

bool isUsableStem (const juce::String& stem)
{
    return stem.isNotEmpty() && ! stem.startsWithChar ('.') && ! stem.containsAnyOf ("/\\");
}

juce::File fileFor (const juce::File& folder, const juce::String& stem)
{
    if (! isUsableStem (stem) || folder == juce::File())
        return {};

    // getChildFile also accepts absolute paths and then ignores the folder, so the parent is
    // compared before the file is handed out.
    const auto file = folder.getChildFile (stem + extension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // The error_code overload returns false for a missing or unreachable path instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
}

std::optional<std::string> read (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    const auto size = in.getTotalLength();
    std::string text;
    char buffer[16384];

    while (static_cast<juce::int64> (text.size()) < readCap)
    {
        // Limits the last request so the text cannot pass readCap: with full reads, 64 chunks give
        // 1048576 bytes and the 65th asks for one.
        const auto wanted = static_cast<int> (std::min<juce::int64> (sizeof (buffer),
                                                                      readCap - static_cast<juce::int64> (text.size())));
        const auto got = in.read (buffer, wanted);
        if (got <= 0)
            break;
        text.append (buffer, static_cast<std::size_t> (got));
    }

    const auto count = static_cast<juce::int64> (text.size());
    // A count equal to readCap is accepted although the file may be longer; any other mismatch,
    // such as 60 bytes of 100, is a failed read.
    if (in.getStatus().failed() || (count != size && count != readCap))
        return std::nullopt;

    return text;
}

bool writeReplacing (const juce::File& target, const std::string& text)
{
    const auto folder = target.getParentDirectory();

    // Hidden and without the preset extension, so a leftover is never listed as a preset.
    const auto temporary = folder.getChildFile (".saving-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                + ".tmp");
    if (temporary.exists())
        return false;

    bool written = false;
    {
        // The inner scope closes the stream before the size check and the rename below.
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            const bool allWritten = out.write (text.data(), text.size());
            out.flush();   // also asks the system to put the bytes on the disk
            written = allWritten && out.getStatus().wasOk();
        }
    }

    if (! written || temporary.getSize() != static_cast<juce::int64> (text.size()) || ! temporary.replaceFileIn (target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

} // namespace gstk::presetfiles
