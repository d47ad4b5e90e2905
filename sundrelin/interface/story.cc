// The story sequences of the two special levels, one step per confirmation: Rudurad's rescue at
// depth 8 and the taking of the Gem Portal Artifact at depth 11. Each opens the monolith portal
// that ends the game when the player takes it.
#include "sundrelin/rules/story.h"

#include <utility>

#include "sundrelin/interface/log.h"
#include "sundrelin/interface/model.h"
#include "sundrelin/persist/achievements.h"
#include "sundrelin/persist/settings.h"

namespace sundrelin {

namespace {

void openMonolithPortal(game& g) {
  UI(g).TeleportAnimation(g.Places.Monolith, g.Places.Monolith, false);
  g.Objects.Stairs[g.Places.Monolith] = WinStair;
  g.Dungeon.SetCell(g.Places.Monolith, StairCell);
}

void zurezodAppears(game& g) {
  UI(g).TeleportAnimation(g.Places.Zurezod, g.Places.Zurezod, false);
  g.Objects.Story[g.Places.Zurezod] = StoryZurezod;
}

// Story cells that the sequence empties become ordinary terrain, without a story object left.
void clearStoryCell(game& g, tessera::Point p, cell c) {
  g.Objects.Story.erase(p);
  g.Dungeon.SetCell(p, c);
}

}  // namespace

void model::Story() {
  switch (g.Depth) {
    case WinDepth:
      FreeingRudurad();
      break;
    case ArtifactDepth:
      TakingArtifact();
      break;
    default:
      mode = modeNormal;
  }
}

void model::FreeingRudurad() {
  switch (story) {
    case 0:
      mode = modeStory;
      Print(g, "You see Rudurad. She is wounded!");
      PrintStyled(g, "Rudurad: “Oh, it's you, Zud! Let's flee with Zurezod's magara!”", logSpecial);
      confirm = true;
      story = 1;
      return;
    case 1:
      openMonolithPortal(g);
      zurezodAppears(g);
      PrintStyled(g, "Zurezod: “And what about the mission? Take that magara!”", logSpecial);
      PrintStyled(g, "Rudurad: “Pff, don't be reckless!”", logSpecial);
      PrintStyled(g, "[(x) to continue]", logConfirm);
      story = 2;
      break;
    default:
      TeleportAnimation(g.Places.Rudurad, g.Places.Zurezod, true);
      clearStoryCell(g, g.Places.Rudurad, GroundCell);
      clearStoryCell(g, g.Places.Zurezod, ScrollCell);
      g.Objects.Scrolls[g.Places.Zurezod] = ScrollStoryRescue;
      RescueRudurad(g, ProcessRand());
      story = 0;
      mode = modeNormal;
  }
  updateMapInfo();
}

void model::TakingArtifact() {
  switch (story) {
    case 0:
      mode = modeStory;
      PrintStyled(g, "You take and use the artifact.", logSpecial);
      confirm = true;
      story = 1;
      return;
    case 1:
      clearStoryCell(g, g.Places.Artifact, GroundCell);
      openMonolithPortal(g);
      zurezodAppears(g);
      PrintStyled(g, "Zurezod: “Great! Let's escape and find some bones to celebrate!”",
                  logSpecial);
      PrintStyled(g, "Zud: “Sorry, but I prefer bananas!”", logSpecial);
      PrintStyled(g, "[(x) to continue]", logConfirm);
      story = 2;
      break;
    default:
      clearStoryCell(g, g.Places.Zurezod, GroundCell);
      Get(g, RecoveredArtifact);
      story = 0;
      mode = modeNormal;
  }
  updateMapInfo();
}

// Runs the current sequence to its end, or a whole one when none is under way, without pausing:
// a quit or a wizard descent leaves the level as the sequence's last step does.
void model::finishStory() {
  do {
    Story();
  } while (story != 0);
  confirm = false;
}

tessera::Error model::checkRudurad(stair s) const {
  if (s == NormalStair && RuduradImprisoned(g)) {
    return tessera::Error("You have to rescue Rudurad first!");
  }
  return {};
}

}  // namespace sundrelin
