/*
 * Wraps embedded files as pointer and size; the results refer straight to the KitData bytes, so
 * callers have nothing to free.
 */
#include "appkit/KitResources.h"

#include "KitData.h"

namespace quorvane::appkit::resources
{

Bytes makerLogoSvg()  { return { KitData::MakerLogo_svg, KitData::MakerLogo_svgSize }; }
Bytes chromeFontTtf() { return { KitData::MichromaRegular_ttf, KitData::MichromaRegular_ttfSize }; }
Bytes panelFontTtf()  { return { KitData::ScienceGothicRegular_ttf, KitData::ScienceGothicRegular_ttfSize }; }

} // namespace quorvane::appkit::resources
