#pragma once

// Lays the encoded pictures out as the pack folder and writes the tables the program compiles.

#include "FaceLayouts.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace facepack
{

struct PackEntry
{
    int faceId;
    std::string name;
    Box row;
    size_t drawing; // index of its encoded picture
};

struct PackSummary
{
    int files = 0;
    juce::int64 bytes = 0;
    std::string stamp;
};

// Writes every distinct file once (a row equal in name, bytes and rectangle to an earlier face's
// points at that face's file), removes files the manifest does not list, writes FACE and, when its
// text changed, the tables source. Every write goes through a temporary sibling and a rename.
bool writePack (const juce::File& faceFolder, const juce::File& tablesFile, const std::vector<Layout>& layouts,
                const std::vector<PackEntry>& entries, const std::vector<std::string>& encoded, PackSummary& summary,
                juce::String& error);

} // namespace facepack
