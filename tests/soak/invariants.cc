#include "tests/soak/invariants.h"

#include "sundrelin/persist/savecheck.h"

namespace soak {

namespace {

// In these modes the player may have less than 1 HP; in the others that counts as broken.
bool gameOver(const sundrelin::model& md) {
  return md.mode == sundrelin::modeDeath || md.mode == sundrelin::modeDump ||
         md.mode == sundrelin::modeQuit;
}

}  // namespace

std::string CheckInvariants(const sundrelin::model& md) {
  const sundrelin::game& g = md.g;
  if (g.Depth == -1) return {};  // escaped: the record is finished
  std::string failure = sundrelin::PlayInvariants(g, gameOver(md));
  // Every value stays within what a save may hold, so that any moment of play saves and loads.
  if (failure.empty()) failure = sundrelin::RecordRanges(g);
  return failure;
}

}  // namespace soak
