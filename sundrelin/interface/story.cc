// The story sequences of the two special levels, one step per confirmation: Rudurad's rescue at
// depth 8 and the taking of the Gem Portal Artifact at depth 11. Each opens the monolith portal
// that ends the game when the player takes it.
#include "sundrelin/rules/story.h"

#include <string_view>

#include "sundrelin/interface/model.h"
#include "sundrelin/rules/achievements.h"
#include "sundrelin/rules/log.h"
#include "sundrelin/rules/settings.h"

namespace sundrelin {

namespace {

// Story cells that the sequence empties become ordinary terrain, without a story object left.
void clearStoryCell(game& g, tessera::Point p, cell c) {
  g.Objects.Story.erase(p);
  g.Dungeon.SetCell(p, c);
}

// The portal opens and Zurezod appears beside it to speak; the player reads on once ready.
void portalOpens(game& g, std::string_view zurezodSays, std::string_view reply) {
  UI(g).TeleportAnimation(g.Places.Monolith, g.Places.Monolith, false);
  clearStoryCell(g, g.Places.Monolith, StairCell);
  g.Objects.Stairs[g.Places.Monolith] = WinStair;
  UI(g).TeleportAnimation(g.Places.Zurezod, g.Places.Zurezod, false);
  g.Objects.Story[g.Places.Zurezod] = StoryZurezod;
  PrintStyled(g, zurezodSays, logSpecial);
  PrintStyled(g, reply, logSpecial);
  PrintStyled(g, "[(x) to continue]", logConfirm);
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
      portalOpens(g, "Zurezod: “And what about the mission? Take that magara!”",
                  "Rudurad: “Pff, don't be reckless!”");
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
      portalOpens(g, "Zurezod: “Great! Let's escape and find some bones to celebrate!”",
                  "Zud: “Sorry, but I prefer bananas!”");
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
