/*
 * Prepares a temporary home on disk in its constructor: the face pack first if wanted, then a
 * settings file written by hand as XML with escaped keys and values. The stream closes when the
 * constructor returns, so the file is complete by then.
 */
#include "tests/support/ModuleHome.h"

#include "tests/support/FacePackHome.h"

#include <fstream>

namespace gstk::test
{

namespace
{
std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
} // namespace

ModuleHome::ModuleHome (const Settings& settings, bool withFacePack)
{
    if (withFacePack)
        installFacePack (home);

    auto values = settings;
    // emplace leaves an existing key alone, so a value the test gave wins over this default.
    values.emplace ("updateAutoCheck", "0");
    const auto file = settingsFile();
    std::filesystem::create_directories (file.parent_path());
    std::ofstream out (file, std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (const auto& [key, value] : values)
        out << "  <VALUE name=\"" << escaped (key) << "\" val=\"" << escaped (value) << "\"/>\n";
    out << "</PROPERTIES>\n";
}

std::filesystem::path ModuleHome::settingsFile() const
{
    return std::filesystem::path (home.path()) / ".config" / "Kestrune" / "Glowstack" / "Glowstack.settings";
}

} // namespace gstk::test
