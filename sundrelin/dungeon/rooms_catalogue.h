// The catalogue of hand-drawn room templates: the ordinary big and small rooms and the ten
// families of special rooms, in the template language that digging a room reads.
#pragma once

#include <span>
#include <string_view>

namespace sundrelin {

// Special room families are numbered 1 to SpecialRoomKinds; 0 means no special room.
inline constexpr int SpecialRoomKinds = 10;

// Templates as stored: each begins with a newline, which parsing trims. The order of every list
// is fixed, since the level builder picks from them by index.
std::span<const std::string_view> BigRoomTemplates();
std::span<const std::string_view> SmallRoomTemplates();
// The templates of special family kind; empty for a kind outside 1..SpecialRoomKinds.
std::span<const std::string_view> SpecialRoomTemplates(int kind);

}  // namespace sundrelin
