// The face renderer's image caches: decoded pack images by file name, one map for the shared
// folder, one for the face shown and one for one other face.
#include "stage/FaceRenderer.h"

#include "stage/FaceImage.h"
#include "stage/FacePack.h"

namespace gstk::face
{

namespace
{

// The manifest face of a tube face key; a key outside 0..7 names no face, so nothing loads.
uint64_t tubeFaceId (int32_t faceKey) noexcept
{
    return faceKey >= 0 && faceKey <= 7 ? static_cast<uint64_t> (faceKey) + 1 : ~uint64_t { 0 };
}

} // namespace

juce::Image FaceRenderer::loadImage (uint64_t faceId, std::string_view name) const
{
    juce::MemoryBlock bytes;
    if (! loadFaceFile (faceId, name, bytes))
        return {};
    auto image = decodeFaceImage (faceId, name, bytes.getData(), bytes.getSize());
    if (halfResolution && image.isValid())
        image = halveImage (image);
    return image;
}

juce::Image& FaceRenderer::sharedImage (std::string_view name)
{
    auto found = sharedImages.find (name);
    if (found == sharedImages.end())
        found = sharedImages.emplace (std::string (name), loadImage (sharedFaceId, name)).first;
    return found->second;
}

juce::Image& FaceRenderer::currentImage (int32_t faceKey, std::string_view name)
{
    makeCurrent (faceKey);
    auto found = currentImages.find (name);
    if (found == currentImages.end())
        found = currentImages.emplace (std::string (name), loadImage (tubeFaceId (faceKey), name)).first;
    return found->second;
}

juce::Image& FaceRenderer::turnImage (int32_t faceKey, std::string_view name)
{
    if (faceKey == currentFace)
        return currentImage (faceKey, name);

    if (otherFace != faceKey)
    {
        otherImages.clear();
        otherFace = faceKey;
    }
    auto found = otherImages.find (name);
    if (found == otherImages.end())
        found = otherImages.emplace (std::string (name), loadImage (tubeFaceId (faceKey), name)).first;
    return found->second;
}

void FaceRenderer::storeImage (int32_t faceKey, std::string name, juce::Image image)
{
    if (faceKey == currentFace)
    {
        currentImages.insert_or_assign (std::move (name), std::move (image));
        return;
    }
    if (otherFace != faceKey)
    {
        otherImages.clear();
        otherFace = faceKey;
    }
    otherImages.insert_or_assign (std::move (name), std::move (image));
}

void FaceRenderer::makeCurrent (int32_t faceKey)
{
    if (faceKey == currentFace)
        return;
    currentImages.clear();
    if (faceKey == otherFace)
    {
        currentImages.swap (otherImages);
        otherFace = -1;
    }
    currentFace = faceKey;
}

void FaceRenderer::clearOtherFace()
{
    otherImages.clear();
    otherFace = -1;
}

void FaceRenderer::evictCurrent (const std::vector<std::string_view>& prefixes)
{
    for (auto it = currentImages.begin(); it != currentImages.end();)
    {
        const std::string_view name = it->first;
        bool matches = false;
        for (const auto prefix : prefixes)
            matches = matches || name.substr (0, prefix.size()) == prefix;
        it = matches ? currentImages.erase (it) : std::next (it);
    }
}

} // namespace gstk::face
