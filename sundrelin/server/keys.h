// What a browser's key and mouse messages mean to the game: the events a terminal would have
// given for the same key or button, checked before they reach the game.
#pragma once

#include <optional>
#include <string>

#include "nlohmann/json.hpp"
#include "tessera-term/events.h"

namespace sundrelin::server {

// {"type":"key","key":"ArrowUp","mod":1}: key is a named key of the browser's KeyboardEvent
// ("ArrowUp", "Enter", "Escape", "Tab", ...) or one printable character; mod has Shift 1,
// Ctrl 2, Alt 4, Meta 8. A character arrives as a terminal gives it: with Alt, if any, as its only
// modifier.
std::optional<tessera::term::KeyEvent> BrowserKey(const nlohmann::json& msg);

// {"type":"mouse","buttons":1,"x":3,"y":23}: buttons as term::ButtonMask, on the 80×24 screen.
std::optional<tessera::term::MouseEvent> BrowserMouse(const nlohmann::json& msg);

}  // namespace sundrelin::server
