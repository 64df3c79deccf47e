#pragma once

// The keys of the per-user settings file and the defaults their readers pass. A key is absent
// until its writer first sets it; every reader passes its own default.
namespace gstk::prefs::keys
{

inline constexpr const char* quality = "quality";                 // "4x", "8x", "16x" or "32x"
inline constexpr const char* view = "view";                       // "amp" or "spectrum"
inline constexpr const char* animation = "animation";             // bool
inline constexpr const char* responseLine = "responseLine";       // bool
inline constexpr const char* fullScreen = "fullScreen";           // bool
inline constexpr const char* windowHeight = "windowHeight";       // pixels; below 1 counts as absent
inline constexpr const char* updateAutoCheck = "updateAutoCheck"; // bool
inline constexpr const char* updateLastCheckEpoch = "updateLastCheckEpoch"; // ms since 1970, decimal
inline constexpr const char* updateLastSeenLatest = "updateLastSeenLatest"; // a newer version, or absent

inline constexpr const char* defaultQuality = "16x";
inline constexpr const char* defaultView = "amp";
inline constexpr bool defaultAnimation = true;
inline constexpr bool defaultResponseLine = false;
inline constexpr bool defaultFullScreen = false;
inline constexpr int defaultWindowHeight = 0;
inline constexpr bool defaultUpdateAutoCheck = true;
inline constexpr const char* defaultUpdateLastCheckEpoch = "0";
inline constexpr const char* defaultUpdateLastSeenLatest = "";

} // namespace gstk::prefs::keys
