// Games played headless through the interface model, as the application loop would give it its
// messages, for the fuzz targets that play and for the generator of their seed corpora.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sundrelin/interface/model.h"
#include "tessera/app.h"
#include "tessera/rand.h"

namespace headless {

// Every key the game's tables bind, and the keys that menus, pagers and confirmations read.
std::vector<tessera::Key> GameKeys();

// A key drawn from keys, now and then with Shift, or now and then a mouse report on the screen.
tessera::Msg RandomInput(tessera::Rand& rd, std::span<const tessera::Key> keys);

// Gives msg to the model, draws, and plays out the animations and automatic steps it starts;
// drawn is called after every draw and ends the play when it returns false.
bool Send(sundrelin::model& md, const tessera::Msg& msg, const std::function<bool()>& drawn);

// The model takes g over as a load at start does: a new generator of its own, the map information
// rebuilt, the welcome screen first.
void Resume(sundrelin::model& md, sundrelin::game g, uint64_t seed);

}  // namespace headless
