/*
 * Looks up embedded data by name, clearing the size first so that a null name reports 0 bytes.
 */
#include "appkit/NamedResource.h"

#include "ProductMarkData.h"

namespace gstk
{

const char* findNamedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr)
        return nullptr;
    return ProductMarkData::getNamedResource (name, size);
}

} // namespace gstk
