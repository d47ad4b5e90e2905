// The record encoding of the game: every saved record to and from the self-describing encoding
// under its exported field names, with the event kinds registered under their names. Decoders
// check enumeration ranges, list lengths and indexes and throw a json exception on bad data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "nlohmann/json.hpp"
#include "sundrelin/dungeon/dungeon.h"
#include "sundrelin/magic/magaras.h"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/rules/events.h"
#include "sundrelin/rules/game.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/stats.h"
#include "tessera/error.h"
#include "tessera/rl/events.h"

template <>
struct tessera::rl::EventKind<sundrelin::endTurnEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[0];
};
template <>
struct tessera::rl::EventKind<sundrelin::playerEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[1];
};
template <>
struct tessera::rl::EventKind<sundrelin::statusEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[2];
};
template <>
struct tessera::rl::EventKind<sundrelin::monsterTurnEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[3];
};
template <>
struct tessera::rl::EventKind<sundrelin::monsterStatusEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[4];
};
template <>
struct tessera::rl::EventKind<sundrelin::posEvent> {
  static constexpr std::string_view Name = sundrelin::eventKindNames[5];
};

namespace sundrelin {

using json = nlohmann::json;

void to_json(json& j, const endTurnEvent& ev);
void from_json(const json& j, endTurnEvent& ev);
void to_json(json& j, const playerEvent& ev);
void from_json(const json& j, playerEvent& ev);
void to_json(json& j, const statusEvent& ev);
void from_json(const json& j, statusEvent& ev);
void to_json(json& j, const monsterTurnEvent& ev);
void from_json(const json& j, monsterTurnEvent& ev);
void to_json(json& j, const monsterStatusEvent& ev);
void from_json(const json& j, monsterStatusEvent& ev);
void to_json(json& j, const posEvent& ev);
void from_json(const json& j, posEvent& ev);

void to_json(json& j, const magara& m);
void from_json(const json& j, magara& m);
void to_json(json& j, const bandInfo& b);
void from_json(const json& j, bandInfo& b);
void to_json(json& j, const monster& m);
void from_json(const json& j, monster& m);
void to_json(json& j, const stats& s);
void from_json(const json& j, stats& s);
void to_json(json& j, const dungeon& d);
void from_json(const json& j, dungeon& d);
void to_json(json& j, const inventory& inv);
void from_json(const json& j, inventory& inv);
void to_json(json& j, const player& p);
void from_json(const json& j, player& p);
void to_json(json& j, const objects& o);
void from_json(const json& j, objects& o);
void to_json(json& j, const places& pl);
void from_json(const json& j, places& pl);
void to_json(json& j, const startParams& sp);
void from_json(const json& j, startParams& sp);
void to_json(json& j, const game& g);
// Also checks what ties the records together: monster indexes and bands, the position cache and
// the remembered monsters.
void from_json(const json& j, game& g);

// The game record in the binary record encoding (not compressed), without the fields that hold
// the value of a fresh record; the message log is written in columns.
std::vector<uint8_t> EncodeGame(const game& g);
// Decodes bytes into a fresh record that replaces g only on success; transient fields come back
// empty. A record holding a value that no game reaches is refused (CheckSavedGame).
tessera::Error DecodeGame(std::span<const uint8_t> bytes, game& g);

}  // namespace sundrelin
