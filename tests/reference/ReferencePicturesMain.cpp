// Draws the editor's reference pictures: for each case a fresh home with its settings and face
// pack, a processor with the case's parameters, and the editor in a window of its own until its
// picture stops changing; then the editor's own snapshot is written as a PNG. Window tests compare
// what reaches the screen in a host with these.
//
//     glowstack-reference-pictures OUTPUT-FOLDER [NAME...]
//
// Without names every picture of the table is made. Runs under an X server (run_under_xvfb.sh).
#include "tests/support/EditorHost.h"
#include "tests/support/WindowManagerAtoms.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
using namespace gstk::test;

struct Picture
{
    const char* name;
    int height;                                            // the editor's height; the width follows at 16:9
    std::vector<std::pair<const char*, float>> parameters; // plain values
    PackSetup pack = PackSetup::generated;
};

// Animation off throughout: nothing moves, so one picture is the picture.
const Picture pictures[] {
    { "face-1280x720", 720, {} },
    { "face-960x540", 540, {} },
    { "single-ended-1280x720", 720, { { "class", 1.0f } } },
    { "single-ended-960x540", 540, { { "class", 1.0f } } },
    { "missing-pack-1280x720", 720, {}, PackSetup::none },
};

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// The editor's picture below the header band, which carries the DSP-load badge and so never settles.
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    return firstRgbDifference (a, b, a.getBounds().withTrimmedTop (50 * a.getHeight() / 720)).x < 0;
}

juce::Image draw (const Picture& picture)
{
    EditorHome home ({ { "animation", "0" } }, picture.pack);
    ProcessorHost host;
    auto& processor = *host.processor;
    for (const auto& [id, value] : picture.parameters)
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    processor.editorHeight = picture.height;

    EditorWindow window (processor);
    auto* editor = window.editor();
    if (editor == nullptr)
        return {};

    // Settled: the same picture twice in a row, 300 ms apart, after a first second.
    pump (1000);
    juce::Image last = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        pump (300);
        auto next = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        if (samePicture (last, next))
            return next.convertedToFormat (juce::Image::RGB).convertedToFormat (juce::Image::ARGB);
        last = next;
    }
    std::fprintf (stderr, "%s: the picture did not settle\n", picture.name);
    return {};
}

bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT-FOLDER [NAME...]\n", argv[0]);
        return 2;
    }
    // The program's own home: the pictures' homes are made inside JUCE's lifetime, each in turn.
    TemporaryHome programHome;
    Display* display = openDisplayWithWindowManagerAtoms();
    if (display == nullptr)
    {
        std::fprintf (stderr, "reference pictures need an X server (DISPLAY)\n");
        return 1;
    }
    XSetErrorHandler (ignoreXError);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    int failures = 0, made = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        for (const auto& picture : pictures)
        {
            if (! wanted.isEmpty() && ! wanted.contains (picture.name))
                continue;
            const auto image = draw (picture);
            const auto file = folder.getChildFile (juce::String (picture.name) + ".png");
            if (image.isValid() && write (image, file))
            {
                std::printf ("%s (%dx%d)\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
                ++made;
            }
            else
            {
                std::fprintf (stderr, "%s: not made\n", picture.name);
                ++failures;
            }
        }
    }
    XCloseDisplay (display);
    if (made == 0 && failures == 0)
    {
        std::fprintf (stderr, "no picture of that name\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
