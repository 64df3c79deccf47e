// libFuzzer target for the host state's reader: random blobs and mutations of saved states go
// through setStateInformation of a real processor, and afterwards every parameter must be finite
// and in range. The blob's text is also read on a thread with a 256 KiB stack, so nesting that
// slips past the reader's bound overflows that stack. Built by scripts/fuzz-hoststate.sh.

#include "plugin/GlowstackProcessor.h"
#include "plugin/HostState.h"
#include "plugin/Parameters.h"
#include "state/StateTreeIds.h"

#include <pthread.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
    void require (bool condition, const char* what, const char* id)
    {
        if (condition)
            return;

        std::fprintf (stderr, "host state load broken: %s (%s)\n", what, id);
        std::abort();
    }

    // Made once: a processor per input would spend the run on construction. Inputs therefore
    // load on top of each other, as a host's loads do.
    struct Fuzzing
    {
        juce::ScopedJuceInitialiser_GUI juce;
        gstk::GlowstackProcessor processor;
    };

    Fuzzing* fuzzing = nullptr;

    struct Blob
    {
        const std::uint8_t* data;
        int size;
    };

    void* readBlob (void* blob)
    {
        const auto& b = *static_cast<const Blob*> (blob);
        gstk::parseSavedState (b.data, b.size, gstk::treeids::stateType);
        return nullptr;
    }

    void readOnSmallStack (Blob blob)
    {
        pthread_attr_t attributes;
        pthread_attr_init (&attributes);
        pthread_attr_setstacksize (&attributes, 256 * 1024);
        pthread_t thread;
        require (pthread_create (&thread, &attributes, readBlob, &blob) == 0, "no reader thread", "");
        pthread_join (thread, nullptr);
        pthread_attr_destroy (&attributes);
    }

    void requireParametersInRange (gstk::GlowstackProcessor& processor)
    {
        for (const char* id : gstk::parameterIds)
        {
            const auto* parameter = processor.parameters.getParameter (id);
            const auto normalised = parameter->getValue();
            const auto plain = processor.parameters.getRawParameterValue (id)->load();
            const auto& range = parameter->getNormalisableRange();

            require (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f, "host value out of range", id);
            require (std::isfinite (plain) && plain >= range.start && plain <= range.end, "plain value out of range", id);
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The message thread is this one, so a load applies its Workspace at once.
    fuzzing = new Fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
        return 0;

    const Blob blob { data, static_cast<int> (size) };
    readOnSmallStack (blob);

    auto& processor = fuzzing->processor;
    processor.setStateInformation (blob.data, blob.size);
    requireParametersInRange (processor);
    require (processor.stateLoadsStarted.load() == processor.stateLoadsCompleted.load(), "a load left unfinished", "");
    return 0;
}
