/*
 * Finds, loads and inspects VST3 modules by two separate routes. describeVst3Module and
 * loadVst3Plugin go through JUCE's hosting, while readVst3ClassIds opens the shared library itself
 * and talks to its factory. vst3ComponentState works on saved state alone and needs no loaded
 * module.
 */
#include "tools/hostkit/ModuleHost.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace gstk::host
{

juce::File vst3BundleOf (const juce::File& moduleFile)
{
    // <name>.vst3/Contents/<architecture>/<name>.so
    const auto bundle = moduleFile.getParentDirectory().getParentDirectory().getParentDirectory();
    // Three levels up from X.vst3/Contents/x86_64-linux/X.so is X.vst3; a file elsewhere fails the
    // extension test and is returned unchanged.
    return bundle.hasFileExtension ("vst3") ? bundle : moduleFile;
}

std::vector<juce::PluginDescription> describeVst3Module (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    std::vector<juce::PluginDescription> result;
    for (auto* description : found)
        result.push_back (*description);
    return result;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3Plugin (const juce::File& bundle, double sampleRate,
                                                           int blockSize, juce::String& error)
{
    const auto descriptions = describeVst3Module (bundle);
    if (descriptions.empty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (descriptions.front(), sampleRate, blockSize, error);
}

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostedState)
{
    juce::MemoryBlock component;
    // Data that is not JUCE's binary XML, or has no IComponent child, leaves the result empty. The
    // reset does the same when the base64 text cannot be decoded, so no partial state gets out.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), static_cast<int> (hostedState.getSize())))
        if (const auto* element = xml->getChildByName ("IComponent"))
            if (! component.fromBase64Encoding (element->getAllSubText()))
                component.reset();
    return component;
}

std::vector<std::array<char, 16>> readVst3ClassIds (const juce::File& moduleFile, juce::String& error)
{
    std::vector<std::array<char, 16>> ids;

    // Resolving all symbols now makes a missing dependency fail here, with a message from dlerror,
    // and not in the middle of a later call.
    void* handle = dlopen (moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return ids;
    }

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*)();

    auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

    // ModuleEntry has to succeed before the factory is requested, and ModuleExit runs only after
    // such a success. The library is closed on each of these paths.
    if (entry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
    else if (! entry (handle))
        error = "ModuleEntry failed";
    else
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info {};
                if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
                {
                    std::array<char, 16> id {};
                    // The id is copied out byte by byte, so the returned list stays valid after
                    // the library is unloaded. A class whose info cannot be read is skipped.
                    std::copy (std::begin (info.cid), std::end (info.cid), id.begin());
                    ids.push_back (id);
                }
            }
            // The factory's code lives in the module, so it must be released before ModuleExit and
            // dlclose.
            factory->release();
        }
        else
        {
            error = "GetPluginFactory returned null";
        }

        moduleExit();
    }

    dlclose (handle);
    return ids;
}

} // namespace gstk::host
