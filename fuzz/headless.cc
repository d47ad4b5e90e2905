/*
 * Drives the interface model without a terminal: GameKeys collects the keys worth pressing,
 * RandomInput draws one input from them, and Send delivers it and runs what it starts until the
 * model rests. Resume puts an existing game into a model, ready for such inputs.
 */
#include "fuzz/headless.h"

#include <array>
#include <set>
#include <string>
#include <utility>

#include "sundrelin/interface/actions.h"

namespace headless {

namespace {

// Animations have fewer frames than this.
constexpr int animationLimit = 1000;

constexpr std::array<const char*, 20> promptKeys = {
    "y", "Y",       "n",         "N",      "a",        "b",    "c",   "d",   "1",         "2",
    "3", "ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", "Tab", "Backspace", " "};

}  // namespace

std::vector<tessera::Key> GameKeys() {
  // The set drops keys named twice and sorts them, so a drawn index means the same key whatever
  // order the tables are walked in.
  std::set<std::string> names(promptKeys.begin(), promptKeys.end());
  for (const sundrelin::keyTable* table :
       {&sundrelin::DefaultNormalModeKeys(), &sundrelin::DefaultTargetModeKeys()}) {
    for (const auto& entry : *table) names.insert(entry.first.String());
  }
  return {names.begin(), names.end()};
}

tessera::Msg RandomInput(tessera::Rand& rd, std::span<const tessera::Key> keys) {
  if (rd.IntN(8) == 0) {
    tessera::MsgMouse mouse;
    // IntN excludes its bound, hence the + 1 that lets MouseMove itself be drawn.
    mouse.Action = static_cast<tessera::MouseAction>(rd.IntN(tessera::MouseMove + 1));
    mouse.P = {rd.IntN(80), rd.IntN(24)};
    return mouse;
  }
  // keys must not be empty, as there would be no index to draw.
  tessera::MsgKeyDown msg{.Key = keys[static_cast<size_t>(rd.IntN(static_cast<int>(keys.size())))]};
  if (!msg.Key.IsRune() && rd.IntN(8) == 0) msg.Mod = tessera::ModShift;
  return msg;
}

bool Send(sundrelin::model& md, const tessera::Msg& msg, const std::function<bool()>& drawn) {
  md.Update(msg);
  md.Draw();
  if (!drawn()) return false;
  for (int i = 0; i < animationLimit && !md.anims.frames.empty(); ++i) {
    // Carries the animation's current index, read afresh for each frame.
    md.Update(sundrelin::msgAnim{md.anims.idx});
    md.Draw();
    if (!drawn()) return false;
  }
  // Automatic activities go on without their timer's delay.
  while (md.automatic && md.mode == sundrelin::modeNormal) {
    md.Update(sundrelin::msgAutoStep{md.g.Turn});
    md.Draw();
    if (!drawn()) return false;
  }
  return true;
}

void Resume(sundrelin::model& md, sundrelin::game g, uint64_t seed) {
  md.g = std::move(g);
  // The moved game still holds the model pointer it came with, so it is pointed at its new owner.
  md.g.md = &md;
  md.g.rand.emplace(seed);
  md.g.Highlight.reset();
  md.g.MonsterTargLOS.reset();
  md.mode = sundrelin::modeWelcome;
  md.UpdateMapInfo();
}

}  // namespace headless
