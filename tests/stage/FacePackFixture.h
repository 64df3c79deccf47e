#pragma once

#include "stage/FacePack.h"
#include "stage/FacePackInternal.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace gstk::test
{

// Tests over a copy of the generated face pack in a temporary home of their own, located afresh
// for each suite (so a file one suite damages never reaches another).
class FacePackTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<TemporaryHome>();
        folder = installFacePack (*home);
        face::detail::resetFacePackState();
    }

    static void TearDownTestSuite()
    {
        face::detail::resetFacePackState();
        home.reset();
    }

    static inline std::unique_ptr<TemporaryHome> home;
    static inline std::filesystem::path folder;
};

// The installed file behind a manifest row, moved aside for the life of the object.
class MissingPackFile
{
public:
    MissingPackFile (const std::filesystem::path& packFolder, uint64_t faceId, std::string_view name)
    {
        for (size_t i = 0; i < face::faceFileCount; ++i)
            if (face::faceFiles[i].faceId == faceId && face::faceFiles[i].name == name)
                file = packFolder / std::string (face::faceFiles[i].relativePath);
        aside = file;
        aside += ".aside";
        std::error_code error;
        std::filesystem::rename (file, aside, error);
        moved = ! error && ! file.empty();
    }

    ~MissingPackFile()
    {
        std::error_code error;
        if (moved)
            std::filesystem::rename (aside, file, error);
    }

    MissingPackFile (const MissingPackFile&) = delete;
    MissingPackFile& operator= (const MissingPackFile&) = delete;

    bool moved = false;

private:
    std::filesystem::path file, aside;
};

} // namespace gstk::test
