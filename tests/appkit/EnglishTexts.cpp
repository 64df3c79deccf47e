// The app kit's tests compare English texts: whatever language the machine runs in, this program
// shows the kit's texts in English (the UI language is read once, on first use, after main starts).
// Helper runs of the program bring a language of their own.
#include <cstdlib>

namespace
{

const bool englishTexts = [] {
    if (std::getenv ("GLOWSTACK_TEST_HELPER") == nullptr)
    {
        setenv ("LC_ALL", "C.UTF-8", 1);
        unsetenv ("LANGUAGE");
    }
    return true;
}();

} // namespace
