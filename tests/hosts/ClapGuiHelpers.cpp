/*
 * Gives the CLAP editor tests a private home, a real X11 window to embed into, and ways to read
 * back pixels, settings and state. A GuiHome has to stand before the module loads, because it
 * writes the settings file for the plug-in to find. opensIn then takes a HostWindow through
 * create, set_parent and show, and showsReference pumps the host's loop while it compares
 * screenshots. State travels as raw bytes: savedState collects them, withEditorHeight rewrites the
 * XML they carry, and loadState feeds them back.
 */
#include "tests/hosts/ClapGuiHelpers.h"

#include "tests/support/FacePackHome.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace gstk::test
{

GuiHome::GuiHome (bool withFacePack, const std::map<std::string, std::string>& settings)
{
    const auto folder = std::filesystem::path (home.path()) / ".config" / "Kestrune" / "Glowstack";
    // An ofstream creates no directories, so without a face pack the folder is made here, before
    // the settings file is opened.
    if (withFacePack)
        installFacePack (home);
    else
        std::filesystem::create_directories (folder);
    // The defaults go in first and the caller's settings overwrite them: passing animation as 1
    // still leaves updateAutoCheck at 0.
    std::map<std::string, std::string> values { { "updateAutoCheck", "0" }, { "animation", "0" } };
    for (const auto& [key, value] : settings)
        values[key] = value;
    settingsPath = (folder / "Glowstack.settings").string();
    std::ofstream file (settingsPath);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (const auto& [key, value] : values)
        file << "  <VALUE name=\"" << key << "\" val=\"" << value << "\"/>\n";
    file << "</PROPERTIES>\n";
}

// Parses the file anew on each call, so it sees whatever was written since. A missing or
// unparsable file and an absent key all give the same empty string.
std::string GuiHome::settingOnDisk (const std::string& key) const
{
    const auto xml = juce::XmlDocument::parse (juce::File (settingsPath));
    if (xml == nullptr)
        return {};
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == juce::String (key))
            return value->getStringAttribute ("val").toStdString();
    return {};
}

HostWindow::HostWindow (int width, int height, int x) : left (x)
{
    display = XOpenDisplay (nullptr);
    // With a background pixel set, the X server itself fills the area no child covers, and
    // hostShare counts exactly that colour.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, 0, hostBackground);
    XMapWindow (display, window);
    // Xlib buffers requests. The round trip makes the window exist on the server before its id is
    // used from another connection.
    XSync (display, False);
}

HostWindow::~HostWindow()
{
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

clap_window_t HostWindow::clapWindow() const
{
    clap_window_t w {};
    // The api string tells the plug-in which member of the window union to read, so it has to
    // match the x11 field set next.
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = window;
    return w;
}

unsigned long HostWindow::child() const
{
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // XQueryTree lists children from the bottom of the stack up, so this is the lowest one; the
    // tests embed one editor per window.
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
        found = children[0];
    // Xlib allocates the list and leaves freeing it to the caller; it is null when the window has
    // no children.
    if (children != nullptr)
        XFree (children);
    return found;
}

// -1 stands for no child or a failed query. It differs from IsUnmapped, which is 0, so a vanished
// window does not pass for a hidden one.
int HostWindow::childMapState() const
{
    const auto c = child();
    XWindowAttributes attributes {};
    if (c == 0 || XGetWindowAttributes (display, c, &attributes) == 0)
        return -1;
    return attributes.map_state;
}

juce::Image HostWindow::screenshot (int width, int height) const
{
    return readWindowPixels (display, window, { 0, 0, width, height });
}

// The picture must not be empty, as its area is the divisor. A single painted pixel already brings
// the result below 1.0, so tests can compare with 1.0 exactly.
double hostShare (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getARGB() == (0xff000000u | hostBackground) ? 1 : 0;
    return static_cast<double> (count) / (image.getWidth() * image.getHeight());
}

std::ostream& operator<< (std::ostream& s, const Size& size) { return s << size.width << "x" << size.height; }

Size sizeOf (const ClapInstance& instance)
{
    Size size { 0, 0 };
    // EXPECT records a refusal and carries on; ASSERT would not compile in a function that returns
    // a value.
    EXPECT_TRUE (instance.gui->get_size (instance.plugin, &size.width, &size.height));
    return size;
}

// Stops at the first refused call and names it. It does not destroy the editor afterwards, which
// stays the caller's task.
testing::AssertionResult opensIn (const HostWindow& window, ClapInstance& instance)
{
    if (! instance.ok() || instance.gui == nullptr)
        return testing::AssertionFailure() << "no instance with clap.gui";
    const auto parent = window.clapWindow();
    if (! instance.gui->create (instance.plugin, "x11", false))
        return testing::AssertionFailure() << "create refused";
    if (! instance.gui->set_parent (instance.plugin, &parent))
        return testing::AssertionFailure() << "set_parent refused";
    if (! instance.gui->show (instance.plugin))
        return testing::AssertionFailure() << "show refused";
    return testing::AssertionSuccess();
}

testing::AssertionResult showsReference (ClapInstance& instance, const TestHost& host, const HostWindow& window,
                                         const char* reference, const juce::String& label, juce::Image* shown)
{
    const auto picture = loadReferencePicture (reference);
    if (! picture.isValid())
        return testing::AssertionFailure() << "no reference picture " << reference;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    juce::Image shot;
    do
    {
        instance.pump (host, 50);
        shot = window.screenshot (picture.getWidth(), picture.getHeight());
        // Updated on every try, so the caller ends up with the matching picture or, after a
        // timeout, the last one taken.
        if (shown != nullptr)
            *shown = shot;
        if (compareWithReference (shot, picture).matches())
            return testing::AssertionSuccess();
    } while (std::chrono::steady_clock::now() < end);
    return matchesReference (shot, reference, label);
}

std::vector<juce::Point<int>> changedPixels (const juce::Image& a, const juce::Image& b, int threshold)
{
    std::vector<juce::Point<int>> changed;
    // Pictures of different sizes also give an empty list, so an empty result alone does not prove
    // that they are equal.
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return changed;
    for (int y = headerBandRows (a.getHeight()); y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // At the default threshold of 2, red 100 against 102 counts as the same and 100
            // against 103 as changed.
            if (std::abs (p.getRed() - q.getRed()) > threshold || std::abs (p.getGreen() - q.getGreen()) > threshold
                || std::abs (p.getBlue() - q.getBlue()) > threshold)
                changed.push_back ({ x, y });
        }
    return changed;
}

std::vector<unsigned char> savedState (const ClapInstance& instance)
{
    std::vector<unsigned char> bytes;
    clap_ostream_t out {};
    out.ctx = &bytes;
    // A lambda without captures converts to the C function pointer CLAP wants, so the vector comes
    // in through ctx. Each call appends, which allows a save in several pieces.
    out.write = [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
        auto& b = *static_cast<std::vector<unsigned char>*> (s->ctx);
        b.insert (b.end(), static_cast<const unsigned char*> (data), static_cast<const unsigned char*> (data) + size);
        return static_cast<int64_t> (size);
    };
    EXPECT_TRUE (instance.state->save (instance.plugin, &out));
    return bytes;
}

std::unique_ptr<juce::XmlElement> stateXml (const std::vector<unsigned char>& bytes)
{
    return juce::AudioProcessor::getXmlFromBinary (bytes.data(), static_cast<int> (bytes.size()));
}

int editorHeightIn (const std::vector<unsigned char>& bytes)
{
    const auto xml = stateXml (bytes);
    return xml != nullptr ? xml->getIntAttribute ("editorHeight", -1) : -1;
}

std::vector<unsigned char> withEditorHeight (const ClapInstance& instance, int height)
{
    auto bytes = savedState (instance);
    auto xml = stateXml (bytes);
    if (xml == nullptr)
    {
        // The failure is recorded and the state goes back unchanged.
        ADD_FAILURE() << "the saved state is not JUCE's binary XML";
        return bytes;
    }
    xml->setAttribute ("editorHeight", height);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

bool loadState (const ClapInstance& instance, const std::vector<unsigned char>& bytes)
{
    struct Reader
    {
        const std::vector<unsigned char>* bytes;
        size_t at = 0;
    } reader { &bytes };
    clap_istream_t in {};
    in.ctx = &reader;
    in.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto& r = *static_cast<Reader*> (s->ctx);
        // Hands out no more than what is left: 10 bytes read in fours come as 4, 4, 2 and then 0,
        // which CLAP takes as the end of the stream.
        const auto n = std::min<uint64_t> (size, r.bytes->size() - r.at);
        std::memcpy (buffer, r.bytes->data() + r.at, n);
        r.at += n;
        return static_cast<int64_t> (n);
    };
    return instance.state->load (instance.plugin, &in);
}

void flushInto (const ClapInstance& instance, OutputEvents& into)
{
    // No events go in, so whatever comes out is what the plug-in had to report by itself.
    EventList none;
    instance.params->flush (instance.plugin, none.get(), into.get());
}

Gestures gesturesOf (const OutputEvents& events, clap_id id)
{
    Gestures g;
    for (const auto& e : events.gestures)
        if (e.param_id == id)
            (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? g.begins : g.ends)++;
    return g;
}

} // namespace gstk::test
