#pragma once

#include <string>

namespace gstk::test
{

// Points HOME and the XDG folders at a fresh temporary folder for the life of the object, so that
// tests never read or write the real user's settings, presets or documents. Create it before
// anything of JUCE starts.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const std::string& path() const noexcept { return root; }

private:
    std::string root;
};

} // namespace gstk::test
