/*
 * Gives placeControls and updateHint empty bodies, so calls do nothing.
 */
#include "editor/GlowstackEditor.h"

namespace gstk
{

void GlowstackEditor::placeControls() {}
void GlowstackEditor::updateHint() {}

} // namespace gstk
