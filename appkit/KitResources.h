#pragma once

namespace quorvane::appkit::resources
{

// Bytes of a file compiled into the maker's kit; they live as long as the program.
struct Bytes
{
    const char* data = nullptr;
    int size = 0;
};

Bytes makerLogoSvg();   // the maker's logo, three fills on a 850 x 865 view box
Bytes chromeFontTtf();  // Michroma Regular, the chrome's typeface
Bytes panelFontTtf();   // Science Gothic Regular, for the panels

} // namespace quorvane::appkit::resources
