/*
 * Builds byte blobs in JUCE's binary XML framing for tests that feed damaged state to the plug-in.
 * One helper repeats text, another frames it, and the list combines both into refused and readable
 * cases.
 */
#include "tests/support/HostileStates.h"

namespace gstk::test
{

std::string repeated (const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string binaryXml (const std::string& text, bool zeroByte)
{
    std::string blob = "VC2!";
    const auto length = static_cast<unsigned> (text.size());
    // Writes the length as four bytes, lowest first, without counting the optional zero byte: the
    // 4-byte text "<a>\xec" gives 04 00 00 00 and a 12-byte blob.
    for (int shift = 0; shift < 32; shift += 8)
        blob += static_cast<char> ((length >> shift) & 0xffu);
    blob += text;
    if (zeroByte)
        blob += '\0';
    return blob;
}

std::vector<HostileState> hostileStates()
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string root = "<GlowstackState stateVersion=\"2\">";
    const auto nested = repeated ("<a>", 20000) + repeated ("</a>", 20000);

    // 0xec opens a three-byte UTF-8 sequence, so the first two blobs end where two more bytes are
    // due.
    std::vector<HostileState> states {
        { "a 12-byte blob ending in a cut UTF-8 sequence", binaryXml ("<a>\xec", false), false },
        { "a state cut after its root's start by a cut UTF-8 sequence", binaryXml (declaration + "<GlowstackState>\xec", false), false },
        { "20,000 nested elements", binaryXml (declaration + root + nested + "</GlowstackState>", true), false },
        { "a Workspace nested 20,000 deep", binaryXml (declaration + root + "<Workspace>" + nested + "</Workspace></GlowstackState>", true), false },
    };

    // 1e999 is a well-formed number, but too large for a double.
    for (const char* value : { "nan", "NaN", "-nan", "inf", "1e999" })
    {
        std::string params;
        for (const char* id : { "blocking", "contour", "depth", "evenHarmonics", "tight", "volume" })
            params += std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
        states.push_back ({ std::string ("values \"") + value + "\"", binaryXml (declaration + root + params + "</GlowstackState>", true), true });
    }
    return states;
}

} // namespace gstk::test
