// A test program for the terminal driver: runs the App with a model that shows every message it
// receives, numbered, in a boxed label, plus a line of styled text in known colours.
//   Alt+q ends the program, Alt+0 draws cells with rune 0 over the "ZERO" line, Alt+e throws
//   from Update. Options: --twice runs a second App on the screen that PreventQuit kept open;
//   --no-catch lets the failure escape the App; --no-mouse disables the mouse; --ignore-quit
//   leaves quit requests unanswered.
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "fmt/format.h"
#include "tessera-term/driver.h"
#include "tessera/app.h"
#include "tessera/ui/label.h"
#include "tessera/ui/styledtext.h"

namespace {

using tessera::Cell;
using tessera::Grid;
using tessera::Msg;
using tessera::Point;
using tessera::Style;

// Colour c (1-16) is palette entry c - 1; attribute 2 is reverse video, 1 bold.
class probeStyles : public tessera::term::StyleManager {
 public:
  // Colour 0 becomes the terminal's default, so Style{12, 0, 0} turns into palette entry 11 on the
  // default background. The two attribute bits are tested separately, so a value of 3 gives bold
  // and reverse together.
  tessera::term::TermStyle GetStyle(Style st) override {
    auto color = [](tessera::Color c) -> tessera::term::PaletteColor {
      return c == 0 ? tessera::term::ColorDefault : static_cast<tessera::term::PaletteColor>(c - 1);
    };
    uint32_t attrs = 0;
    if (st.Attrs & 2) attrs |= tessera::term::AttrReverse;
    if (st.Attrs & 1) attrs |= tessera::term::AttrBold;
    return {color(st.Fg), color(st.Bg), attrs};
  }
};

// The pointer form of any_cast yields null when the type differs, so each test falls through to
// the next and an unlisted message ends as "Other".
std::string describe(const Msg& msg) {
  if (msg.type() == typeid(tessera::MsgInit)) return "Init";
  if (msg.type() == typeid(tessera::MsgQuit)) return "Quit";
  if (const auto* s = std::any_cast<tessera::MsgScreen>(&msg)) {
    return fmt::format("Screen {}x{}", s->Width, s->Height);
  }
  if (const auto* k = std::any_cast<tessera::MsgKeyDown>(&msg)) {
    return fmt::format("Key \"{}\" {}", k->Key.String(), k->Mod.String());
  }
  if (const auto* m = std::any_cast<tessera::MsgMouse>(&msg)) {
    return fmt::format("Mouse {} {} {}", tessera::String(m->Action), m->P.String(),
                       m->Mod.String());
  }
  return "Other";
}

// The result points into msg and must not outlive it. Mod is compared for equality, so Alt held
// together with another modifier gives null.
const tessera::MsgKeyDown* altKey(const Msg& msg) {
  const auto* k = std::any_cast<tessera::MsgKeyDown>(&msg);
  return k != nullptr && k->Mod == tessera::ModAlt ? k : nullptr;
}

class probeModel : public tessera::Model {
 public:
  probeModel(tessera::term::Driver& driver, int run, bool preventQuit, bool ignoreQuit)
      : driver(driver), run(run), preventQuit(preventQuit), ignoreQuit(ignoreQuit) {}

  tessera::Effect Update(const Msg& msg) override {
    // Recorded before any key is acted on, so even a message that ends the program or throws has
    // been counted.
    lines.push_back(fmt::format("#{} {}", ++count, describe(msg)));
    // One line is added per call, so dropping one is enough to keep at most shownLines.
    if (lines.size() > shownLines) lines.pop_front();
    if (msg.type() == typeid(tessera::MsgQuit) && !ignoreQuit) return tessera::End();
    if (const auto* k = altKey(msg)) {
      if (k->Key == "q") {
        // Must happen before End is returned, since the next App relies on the screen staying
        // open.
        if (preventQuit) driver.PreventQuit();
        return tessera::End();
      }
      if (k->Key == "0") zeroed = true;
      if (k->Key == "e") throw std::runtime_error("probe failure");
    }
    return nullptr;
  }

  Grid Draw() override {
    // gd is kept between calls, so the previous frame has to be wiped first.
    gd.Fill(Cell{' ', {}});
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    tessera::ui::Label messages{tessera::ui::Text(text), tessera::ui::Box{}, false};
    messages.Box->Title = tessera::ui::Text(fmt::format("Messages (run {})", run));
    // The box takes 16 text rows plus 2 for its border, rows 0 to 17, which leaves rows 20 and 21
    // free for the lines below.
    messages.Draw(gd.Slice({{0, 0}, {80, 2 + static_cast<int>(shownLines)}}));
    // Each letter after @ selects a style and @N returns to the plain one. Through GetStyle,
    // colours 2, 5 and 12 come out as palette entries 1, 4 and 11.
    const tessera::ui::StyledText colours = tessera::ui::Text("@rred@N @bblue@N @vrev@N @ylight@N")
                                                .WithMarkup('r', Style{2, 0, 0})
                                                .WithMarkup('b', Style{0, 5, 0})
                                                .WithMarkup('v', Style{0, 0, 2})
                                                .WithMarkup('y', Style{12, 0, 0});
    tessera::ui::NewLabel(colours).Draw(gd.Slice({{0, 20}, {80, 21}}));
    const int32_t zeroRow = 21;
    for (int32_t x = 0; x < 4; ++x) {
      gd.Set({x, zeroRow}, Cell{zeroed ? 0 : "ZERO"[x], zeroed ? Style{2, 0, 0} : Style{}});
    }
    return gd;
  }

 private:
  // Sets both the trimming in Update and the box height in Draw, which must agree.
  static constexpr size_t shownLines = 16;
  tessera::term::Driver& driver;
  int run;
  bool preventQuit;
  bool ignoreQuit;
  Grid gd = tessera::NewGrid(80, 24);
  std::deque<std::string> lines;
  int count = 0;
  bool zeroed = false;
};

// Starts at 1 to skip the program name and needs an exact match; unknown arguments are ignored.
bool hasOption(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool twice = hasOption(argc, argv, "--twice");
  probeStyles styles;
  // The driver is given the address of styles, which is declared first so that it is destroyed
  // last.
  tessera::term::Driver driver =
      tessera::term::NewDriver(&styles, nullptr, hasOption(argc, argv, "--no-mouse"));
  for (int run = 1; run <= (twice ? 2 : 1); ++run) {
    // Both runs share the driver, but each gets a new model, so numbering restarts at #1. Only the
    // first of two runs keeps the screen open; the last one lets it close.
    probeModel model(driver, run, twice && run == 1, hasOption(argc, argv, "--ignore-quit"));
    tessera::App app = tessera::NewApp(model, driver, nullptr);
    app.CatchPanics = !hasOption(argc, argv, "--no-catch");
    // An error in the first run returns at once, so the second never starts. With --no-catch,
    // nothing in main catches the exception either.
    if (tessera::Error err = app.Start()) {
      std::fprintf(stderr, "probe: %s\n", err.Text().c_str());
      return 1;
    }
  }
  return 0;
}
