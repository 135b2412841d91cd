#pragma once

namespace orvanta {

/**
 * The reverse-DNS id shared by the launcher (<id>.desktop), the icon and the AppStream
 * metainfo; the application announces it so the desktop ties its windows to the launcher.
 */
inline constexpr char kDesktopId[] = "io.github.orvanta.Orvanta";

} // namespace orvanta
