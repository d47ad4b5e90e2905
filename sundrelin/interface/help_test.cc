/*
 * Checks the help pages as text, line by line. With the default tables the pages must equal the
 * default ones, apart from the added commands. With changed tables the touched entries must list
 * the present keys, while the untouched ones keep their wording.
 */
#include "sundrelin/interface/help.h"

#include <string>
#include <vector>

#include "fmt/printf.h"
#include "gtest/gtest.h"
#include "sundrelin/interface/draw.h"

namespace sundrelin {
namespace {

std::vector<std::string> texts(const std::vector<tessera::ui::StyledText>& lines) {
  std::vector<std::string> out;
  for (const tessera::ui::StyledText& l : lines) out.push_back(l.Text());
  return out;
}

// Repeats the layout of a help line, with the description padded to 36 columns, so comparisons
// cover the spacing too.
std::string entry(std::string_view description, std::string_view keys) {
  return fmt::sprintf(" %-36s %s", description, keys);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HelpTest, DefaultKeysShowTheDefaultPagesWithTheAddedCommands) {
  const std::vector<std::string> commands = texts(CommandsHelpLines(DefaultNormalModeKeys()));
  std::vector<std::string> expected = texts(HelpLines(CommandsHelp()));
  // Each added command follows the entry it belongs with.
  const auto after = [&expected](std::string_view description, std::string line) {
    // Matches the padded description, so a longer description that merely starts with the same
    // words is not taken for it.
    const auto it = std::find_if(expected.begin(), expected.end(), [&](const std::string& l) {
      return l.starts_with(fmt::sprintf(" %-36s ", description));
    });
    // The search must succeed: end() + 1 would not be a valid position.
    expected.insert(it + 1, std::move(line));
  };
  after("Menu", entry("Status (health, equipment, statuses)", "C"));
  after("Go to nearest stairs", entry("Descend stairs (standing on them)", ">"));
  after("Change settings and key bindings",
        entry("How to play (rules, map symbols)", "? in this help"));
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(texts(ExamineHelpLines(DefaultTargetModeKeys())), texts(HelpLines(ExamineHelp())));

  const std::vector<tessera::ui::StyledText> lines = CommandsHelpLines(DefaultNormalModeKeys());
  // Backgrounds alternate between 0 and 1 from the first line. The added commands go in before the
  // lines are styled, so they do not break the pattern.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].Style().Bg, i % 2) << i;
}

TEST(HelpTest, RebindingsShowTheKeysBoundNow) {
  // A copy, so the defaults that the help compares against stay as they are.
  keyTable normal = DefaultNormalModeKeys();
  normal["i"] = ActionWait;  // taken from the inventory
  normal["y"] = ActionW;
  normal["C"] = ActionHowToPlay;
  const std::vector<std::string> lines = texts(CommandsHelpLines(normal));
  // Keys come in byte order: punctuation, digits, capitals, then small letters, with the mouse
  // text at the end.
  EXPECT_TRUE(has(lines, entry("Wait a turn", ". or 5 or Enter or i or mouse left on @")))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, entry("Inventory", "I")));
  // A shared entry splits into one line per action.
  EXPECT_TRUE(has(lines, entry("Move west", "4 or ArrowLeft or a or h or y or mouse left")));
  // South was not rebound, yet it gets its own line, because the new key for west splits the whole
  // entry.
  EXPECT_TRUE(has(lines, entry("Move south", "2 or ArrowDown or j or mouse left or s")) ||
              has(lines, entry("Move south", "2 or ArrowDown or j or s or mouse left")));
  EXPECT_FALSE(has(lines, entry("Move/Jump", "arrows or wasd or hjkl or mouse left")));
  // C was the only key of the status screen, and giving it to another action leaves none.
  EXPECT_TRUE(has(lines, entry("Status (health, equipment, statuses)", "no key")));
  EXPECT_TRUE(has(lines, entry("How to play (rules, map symbols)", "C or ? in this help")));
  // Untouched entries keep their words.
  EXPECT_TRUE(has(lines, entry("Save and Quit", "S")));

  keyTable target = DefaultTargetModeKeys();
  // A removed key is a change as well, so the entry that had it is rewritten with the keys that
  // are left.
  target.erase(" ");
  const std::vector<std::string> examine = texts(ExamineHelpLines(target));
  EXPECT_TRUE(has(examine, entry("Close/cancel examination mode", "Escape or X or x")))
      << testing::PrintToString(examine);
  EXPECT_TRUE(has(examine, entry("Cycle through monsters", "+")));
}

}  // namespace
}  // namespace sundrelin
