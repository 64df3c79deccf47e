#include "state/SettingsStore.h"

#include "appkit/ProductIdentity.h"

#include <atomic>
#include <thread>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace gstk::prefs
{
namespace
{
juce::String fromIdentity (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::String makerName() { return fromIdentity (quorvane::appkit::productIdentity.makerName); }
juce::String productName() { return fromIdentity (quorvane::appkit::productIdentity.productName); }
} // namespace

juce::File settingsFile()
{
    // Built here rather than by JUCE: its default path would be one folder whose name holds the
    // backslash between maker and product.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makerName())
        .getChildFile (productName())
        .getChildFile (productName() + ".settings");
}

juce::String lockName()
{
    auto name = productName() + ".settings";
   #if ! JUCE_WINDOWS
    name << "." << juce::String (static_cast<juce::int64> (getuid()));
   #endif
    return name;
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName();
    options.folderName = makerName() + "\\" + productName();
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

Store::Store()
    : lock (std::make_unique<juce::InterProcessLock> (lockName()))
{
    auto options = settingsOptions();
    options.processLock = lock.get();
    file = std::make_unique<quorvane::appkit::SharedPropertiesFile> (settingsFile(), options);
}

Store::~Store()
{
    // A merge-write that failed earlier gets one more try; JUCE's own save would write the whole
    // file over other processes' keys.
    if (file != nullptr)
        file->writePendingChanges();
    file.reset();
    lock.reset();
}

std::shared_ptr<Store> sharedStore()
{
    struct Slot
    {
        std::atomic<int> taken { 0 };
        std::weak_ptr<Store> store;
    };
    static Slot slot;

    // Held while a new store reads the file, so two instances created at once share one store.
    for (int attempt = 0;; ++attempt)
    {
        int expected = 0;
        if (slot.taken.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            break;
        if (attempt >= 20)
            std::this_thread::yield();
    }

    struct Release
    {
        std::atomic<int>& taken;
        ~Release() { taken.exchange (0, std::memory_order_release); }
    } release { slot.taken };

    if (auto live = slot.store.lock())
        return live;

    std::shared_ptr<Store> fresh (new Store());
    slot.store = fresh;
    return fresh;
}

} // namespace gstk::prefs
