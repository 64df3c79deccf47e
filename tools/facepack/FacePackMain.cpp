// Generates the drawn face pack (build/facepack/Face) and the tables the program is built with:
// the manifest of every file with its size, the layouts of the eleven faces and the pack stamp.
//
//   gstk_facepack --out <folder> --tables <file.cpp> --font <file.ttf> [--jobs N]
//
// Every picture is drawn from a fixed recipe and encoded losslessly with fixed settings, so the
// bytes are the same at any number of jobs.

#include "Drawings.h"
#include "FaceLayouts.h"
#include "Labels.h"
#include "PackWriter.h"
#include "WebpEncoder.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace
{

struct Options
{
    juce::File out, tables, font;
    int jobs = 0;
};

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]);
        const juce::String value { juce::CharPointer_UTF8 (argv[i + 1]) };
        if (key == "--out")
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (key == "--tables")
            options.tables = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (key == "--font")
            options.font = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (key == "--jobs")
            options.jobs = value.getIntValue();
        else
            return false;
    }
    return options.out != juce::File() && options.tables != juce::File() && options.font != juce::File();
}

} // namespace

int main (int argc, char** argv)
{
    using namespace facepack;
    const auto started = std::chrono::steady_clock::now();

    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "usage: gstk_facepack --out <folder> --tables <file.cpp> --font <file.ttf> [--jobs N]\n");
        return 2;
    }

    // Text outlines first, on this thread: the workers never touch FreeType.
    const Labels labels (options.font);
    if (! labels.ok())
    {
        std::fprintf (stderr, "facepack: cannot read the font %s\n", options.font.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto layouts = buildLayouts();

    // One entry per manifest row, and one drawing per distinct picture.
    std::vector<PackEntry> entries;
    std::vector<Drawing> drawings;
    std::map<std::string, size_t> drawingIndex;
    try
    {
        for (int faceId = 0; faceId < (int) layouts.size(); ++faceId)
            for (const auto& row : layouts[(size_t) faceId].rows)
                for (const auto& name : filesOfRow (faceId, row))
                {
                    auto drawing = drawingFor (faceId, name, layouts, labels);
                    auto found = drawingIndex.find (drawing.key);
                    if (found == drawingIndex.end())
                    {
                        found = drawingIndex.emplace (drawing.key, drawings.size()).first;
                        drawings.push_back (std::move (drawing));
                    }
                    entries.push_back ({ faceId, name, row.box, found->second });
                }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "facepack: %s\n", e.what());
        return 1;
    }

    // Draw and encode on every core; each result lands in its own slot.
    std::vector<std::string> encoded (drawings.size());
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    const int jobs = options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
    auto work = [&]
    {
        for (size_t i = next++; i < drawings.size() && ! failed; i = next++)
        {
            try
            {
                encoded[i] = encodeLosslessWebp (drawings[i].draw());
                if (encoded[i].empty())
                    failed = true;
            }
            catch (...)
            {
                failed = true;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j)
        workers.emplace_back (work);
    work();
    for (auto& worker : workers)
        worker.join();
    if (failed)
    {
        std::fprintf (stderr, "facepack: a picture could not be drawn or encoded\n");
        return 1;
    }

    PackSummary summary;
    juce::String error;
    if (! writePack (options.out.getChildFile ("Face"), options.tables, layouts, entries, encoded, summary, error))
    {
        std::fprintf (stderr, "facepack: %s\n", error.toRawUTF8());
        return 1;
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("facepack: %d files, %lld bytes, %.1f s (%d jobs), stamp %s\n", summary.files, (long long) summary.bytes,
                 seconds, jobs, summary.stamp.c_str());
    return 0;
}
