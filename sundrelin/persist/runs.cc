/*
 * Turns finished games into lines of JSON in an append-only record, and turns that record back
 * into rankings and text. On the way out, NewRunEntry condenses the game, EncodeRunLine makes one
 * line of it and AppendRun flushes it to disk. On the way in, ReadRuns loads a bounded tail of the
 * file, and DecodeRuns passes its lines to DecodeRunLine, which checks types, ranges and text
 * before accepting an entry. A bad line becomes a problem message and the others are still read.
 * BestRuns supplies the order that both RankOf and RunsReport use.
 */
#include "sundrelin/persist/runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "fmt/format.h"
#include "nlohmann/json.hpp"
#include "sundrelin/monsters/monster.h"
#include "sundrelin/persist/io.h"
#include "sundrelin/rules/game.h"

namespace sundrelin {

namespace {

using runJson = nlohmann::ordered_json;

// The position of a name is the numeric value of its runEnding: EncodeRunLine indexes by it and
// DecodeRunLine turns the index back. Reordering one without the other changes the meaning of
// stored records.
constexpr std::array<std::string_view, 5> runEndingNames = {"rudurad", "artifact", "killed", "fell",
                                                            "quit"};
// Must match the timeline's wording exactly. EndingOf takes a death without such a line for a
// fall.
constexpr std::string_view killedByLine = "| Killed by ";
// Counted in bytes, not characters, and applied to each achievement as well as to the single text
// fields.
constexpr size_t maxRunText = 256;
constexpr size_t maxRunAchievements = 256;
constexpr size_t maxMorgueNameLength = 128;

std::string runsError(std::string_view op, const std::string& path) {
  return fmt::format("{} {}: {}", op, path, std::strerror(errno));
}

// The monster named by the last "Killed by" line of the timeline, with its article.
std::optional<std::string> killerOf(const game& g) {
  for (auto it = g.Stats.Story.rbegin(); it != g.Stats.Story.rend(); ++it) {
    const size_t at = it->find(killedByLine);
    if (at == std::string::npos) continue;
    const std::string name = it->substr(at + killedByLine.size());
    for (int32_t k = 0; k < MonsterKindCount; ++k) {
      const auto kind = static_cast<monsterKind>(k);
      if (String(kind) == name) return Indefinite(kind, false);
    }
    // A killer that is no known monster kind is kept as the timeline words it, without an added
    // article.
    return name;
  }
  return std::nullopt;
}

std::string outcomeOf(const game& g, runEnding ending) {
  switch (ending) {
    case EndingRudurad:
      return "escaped with Rudurad";
    case EndingArtifact:
      return "escaped with the artifact";
    case EndingKilled:
      // NewRunEntry passes the result of EndingOf, which gives EndingKilled only when killerOf
      // finds a name, so the fallback is not reached from there.
      return fmt::format("killed by {} at depth {}", killerOf(g).value_or("a monster"), g.Depth);
    case EndingFell:
      return fmt::format("fell into the abyss at depth {}", g.Depth);
    case EndingQuit:
      break;
  }
  return fmt::format("quit at depth {}", g.Depth);
}

// Printable text only: a line of the record is drawn on the terminal as it stands.
bool printableText(std::string_view s) {
  // Bytes from 0x80 up pass apart from the C1 pairs, so accented letters are kept, while tab,
  // newline and escape fail. An empty text passes.
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // U+0080..U+009F, the C1 controls, are 0xC2 0x80..0x9F in UTF-8.
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) return false;
  }
  return true;
}

// True for an empty text; isISODate passes slices of fixed length, so that case does not arise
// there.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DDTHH:MM:SSZ".
bool isISODate(std::string_view s) {
  // The length is tested first, which keeps the indexing in bounds. Only the shape is checked, so
  // month 99 passes. The fixed width is what lets BetterRun and RecentRuns compare dates as plain
  // strings.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z') {
    return false;
  }
  return allDigits(s.substr(0, 4)) && allDigits(s.substr(5, 2)) && allDigits(s.substr(8, 2)) &&
         allDigits(s.substr(11, 2)) && allDigits(s.substr(14, 2)) && allDigits(s.substr(17, 2));
}

// Reads typed fields from one JSON object and keeps the first problem. Once problem is set, field
// returns null and the later readers give empty or zero values, so DecodeRunLine can read them all
// and check once at the end. It holds a reference, so the object must outlive it.
struct runFields {
  const runJson& j;
  std::string problem;

  // The type test is passed as a member function of the JSON value, and kind is its wording in the
  // message. The pointer returned points into j.
  const runJson* field(const char* name, bool (runJson::*is)() const noexcept, const char* kind) {
    if (!problem.empty()) return nullptr;
    const auto it = j.find(name);
    if (it == j.end()) {
      problem = fmt::format("no \"{}\"", name);
      return nullptr;
    }
    if (!((*it).*is)()) {
      problem = fmt::format("\"{}\" is not {}", name, kind);
      return nullptr;
    }
    return &*it;
  }

  // An empty result may be a real empty text or a failure; problem tells them apart.
  std::string text(const char* name) {
    const runJson* v = field(name, &runJson::is_string, "a text");
    if (v == nullptr) return {};
    const auto& s = v->get_ref<const std::string&>();
    if (s.size() > maxRunText || !printableText(s)) {
      problem = fmt::format("\"{}\" is not a printableText text", name);
      return {};
    }
    return s;
  }

  int32_t count(const char* name, int32_t min, int32_t max) {
    const runJson* v = field(name, &runJson::is_number_integer, "an integer");
    if (v == nullptr) return 0;
    // The parser stores non-negative integers as unsigned, and they are compared as such before
    // any narrowing. As int64_t, 18446744073709551615 would turn into -1, which the range for
    // "depth" allows; compared unsigned it is above max and refused. The unsigned branch does not
    // test min, so callers must pass a min of zero or less.
    const bool fits = v->is_number_unsigned()
                          ? v->get<uint64_t>() <= static_cast<uint64_t>(max)
                          : v->get<int64_t>() >= min && v->get<int64_t>() <= max;
    if (!fits) {
      problem = fmt::format("\"{}\" is out of range", name);
      return 0;
    }
    return static_cast<int32_t>(v->get<int64_t>());
  }

  uint64_t unsignedNumber(const char* name) {
    // Seeds use all 64 bits, so they bypass count. A negative number is stored as signed and fails
    // the type test.
    const runJson* v = field(name, &runJson::is_number_unsigned, "an unsigned integer");
    return v == nullptr ? 0 : v->get<uint64_t>();
  }

  bool flag(const char* name) {
    const runJson* v = field(name, &runJson::is_boolean, "true or false");
    return v != nullptr && v->get<bool>();
  }

  std::vector<std::string> texts(const char* name) {
    const runJson* v = field(name, &runJson::is_array, "a list");
    if (v == nullptr) return {};
    if (v->size() > maxRunAchievements) {
      problem = fmt::format("\"{}\" is too long", name);
      return {};
    }
    std::vector<std::string> out;
    for (const runJson& e : *v) {
      // One bad element rejects the whole list rather than shortening it. The string test comes
      // first because get_ref throws on another type.
      if (!e.is_string() || e.get_ref<const std::string&>().size() > maxRunText ||
          !printableText(e.get_ref<const std::string&>())) {
        problem = fmt::format("\"{}\" holds something else than printableText texts", name);
        return {};
      }
      out.push_back(e.get<std::string>());
    }
    return out;
  }
};

bool escaped(const runEntry& e) { return e.Ending == EndingRudurad || e.Ending == EndingArtifact; }

// "2027-01-04 11:50" of "2027-01-04T11:50:00Z".
std::string minuteOf(const std::string& iso) {
  // substr accepts a text shorter than 16 characters, and the size test keeps the index in bounds
  // for such a one.
  std::string d = iso.substr(0, 16);
  if (d.size() > 10) d[10] = ' ';
  return d;
}

// Repeats only a write that a signal interrupted before it wrote anything. A short write is
// returned to AppendRun rather than continued: with O_APPEND the remainder would go to the end of
// the file, perhaps behind another program's line.
ssize_t writeLine(int fd, const std::string& s) {
  ssize_t n = 0;
  do {
    n = ::write(fd, s.data(), s.size());
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

runEnding EndingOf(const game& g) {
  // Depth -1 marks an escape and is tested before the hit points, so an escape outranks a death. A
  // living player at another depth has quit.
  if (g.Depth == -1) return g.LiberatedArtifact ? EndingArtifact : EndingRudurad;
  if (g.Player.HP < 1) return killerOf(g) ? EndingKilled : EndingFell;
  return EndingQuit;
}

std::string ISODate(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  ::gmtime_r(&secs, &utc);
  std::array<char, 32> buf{};
  // The result takes 20 characters for a four-digit year, within the buffer and in the shape
  // isISODate requires. It has whole seconds only, so two games can share a date.
  const size_t n = std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(buf.data(), n);
}

// Leaves Morgue for the caller, since the file name is known only after the dump is written.
runEntry NewRunEntry(const game& g, std::chrono::system_clock::time_point end) {
  runEntry e;
  e.Date = ISODate(end);
  e.Version = g.Version.empty() ? std::string(Version) : g.Version;
  e.Seed = g.Seed;
  e.Ending = EndingOf(g);
  e.Outcome = outcomeOf(g, e.Ending);
  // After an escape g.Depth is -1, so the explored levels stand in: with 8 explored, the entry
  // says 8.
  e.Depth = std::max(g.ExploredLevels, g.Depth);
  e.Turns = g.Turn;
  e.Bananas = g.Player.Bananas;
  e.MagarasUsed = g.Stats.MagarasUsed;
  // Only the names are kept; the turns of the achievements are dropped.
  for (const auto& [name, turn] : g.Stats.Achievements) e.Achievements.push_back(name);
  e.Wizard = g.Wizard;
  return e;
}

// With neither slash nor dot allowed, a name read from the record cannot lead out of the morgue
// folder. Empty is accepted and stands for a game without a dump.
bool IsMorgueName(std::string_view s) {
  if (s.size() > maxMorgueNameLength || (!s.empty() && s[0] == '-')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

std::string EncodeRunLine(const runEntry& e) {
  runJson j;
  j["date"] = e.Date;
  j["version"] = e.Version;
  j["seed"] = e.Seed;
  j["outcome"] = e.Outcome;
  j["ending"] = runEndingNames[static_cast<size_t>(e.Ending)];
  j["depth"] = e.Depth;
  j["turns"] = e.Turns;
  j["bananas"] = e.Bananas;
  j["magaras"] = e.MagarasUsed;
  j["achievements"] = e.Achievements;
  j["wizard"] = e.Wizard;
  j["morgue"] = e.Morgue;
  // Indent -1 keeps the object on one line, and newlines inside texts are escaped, so the added
  // one is the only line break. The replace handler substitutes invalid UTF-8, where the default
  // would throw.
  return j.dump(-1, ' ', false, runJson::error_handler_t::replace) + "\n";
}

decodedRunLine DecodeRunLine(std::string_view line) {
  // Tested before parsing, so an overlong line costs no parse.
  if (line.size() > MaxRunLine) return {std::nullopt, tessera::Error("the line is too long")};
  // The false turns exceptions off; a syntax error gives a discarded value instead.
  const runJson j = runJson::parse(line, nullptr, false);
  if (j.is_discarded()) return {std::nullopt, tessera::Error("not JSON")};
  if (!j.is_object()) return {std::nullopt, tessera::Error("not a JSON object")};
  runFields r{j, {}};
  runEntry e;
  e.Date = r.text("date");
  e.Version = r.text("version");
  e.Seed = r.unsignedNumber("seed");
  e.Outcome = r.text("outcome");
  const std::string ending = r.text("ending");
  e.Depth = r.count("depth", -1, MaxDepth);
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  e.Turns = r.count("turns", 0, most);
  e.Bananas = r.count("bananas", 0, most);
  e.MagarasUsed = r.count("magaras", 0, most);
  e.Achievements = r.texts("achievements");
  e.Wizard = r.flag("wizard");
  e.Morgue = r.text("morgue");
  // Covers all the reads above. It must come before the checks below, which would otherwise blame
  // the empty value left by a failed read.
  if (!r.problem.empty()) return {std::nullopt, tessera::Error(r.problem)};
  if (!isISODate(e.Date)) return {std::nullopt, tessera::Error("\"date\" is not a UTC date")};
  const auto known = std::find(runEndingNames.begin(), runEndingNames.end(), ending);
  if (known == runEndingNames.end()) return {std::nullopt, tessera::Error("unknown \"ending\"")};
  e.Ending = static_cast<runEnding>(known - runEndingNames.begin());
  if (!IsMorgueName(e.Morgue))
    return {std::nullopt, tessera::Error("\"morgue\" is not a file name")};
  return {std::move(e), {}};
}

decodedRuns DecodeRuns(std::string_view text) {
  decodedRuns out;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    ++number;
    const size_t end = text.find('\n', start);
    // Every complete line ends in a newline, so a tail without one is a write cut short. It is
    // reported without being decoded, even if it happens to parse.
    if (end == std::string_view::npos) {
      out.Problems.push_back(fmt::format("runs line {}: the line is incomplete", number));
      break;
    }
    const std::string_view line = text.substr(start, end - start);
    // Moves on before the tests below, whose continue would otherwise return to the same line
    // forever.
    start = end + 1;
    // Blank lines are skipped silently but still counted, so the numbers in the messages match the
    // text passed in.
    if (line.empty()) continue;
    decodedRunLine d = DecodeRunLine(line);
    if (d.Err) {
      out.Problems.push_back(fmt::format("runs line {}: {}", number, d.Err.Text()));
      continue;
    }
    out.Entries.push_back(std::move(*d.Entry));
  }
  return out;
}

tessera::Error AppendRun(const std::string& path, const runEntry& e) {
  std::string line = EncodeRunLine(e);
  // A FIFO in place of the record would hold the end of the game.
  const OpenedFile opened = OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT, 0644);
  const int fd = opened.Fd;
  if (fd < 0) return tessera::Error("recording the game: " + opened.Err.Text());
  struct stat st {};
  // Stays a newline when the file is empty or its last byte cannot be read, and then nothing is
  // put before the line.
  char last = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) {
    last = '\n';
  }
  // An earlier append may have been cut short. If the file ends in {"da, the newline closes that
  // fragment as a bad line of its own, and the new entry stays readable instead of being joined to
  // it.
  if (last != '\n') line.insert(line.begin(), '\n');
  tessera::Error err;
  const ssize_t n = writeLine(fd, line);
  if (n < 0) {
    err = tessera::Error("recording the game: " + runsError("write", path));
  } else if (static_cast<size_t>(n) != line.size()) {
    err = tessera::Error("recording the game: write " + path + ": short write");
  } else if (::fsync(fd) != 0) {
    err = tessera::Error("recording the game: " + runsError("fsync", path));
  }
  // Closing can report a write error that was held back, but an earlier error takes precedence.
  if (::close(fd) != 0 && !err)
    err = tessera::Error("recording the game: " + runsError("close", path));
  return err;
}

readRuns ReadRuns(const std::string& path) {
  const OpenedFile opened = OpenRegularFile(path, O_RDONLY);
  const int fd = opened.Fd;
  if (fd < 0) {
    // Before the first game there is no record, which gives an empty result rather than an error.
    if (opened.Missing) return {};
    return {{}, tessera::Error("reading the record of games: " + opened.Err.Text())};
  }
  struct stat st {};
  off_t from = 0;
  // Only the last MaxRunsRead bytes of a larger file are read: with 100 bytes more than that,
  // reading starts at offset 100. Older games then drop out of the ranking.
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > MaxRunsRead) {
    from = st.st_size - static_cast<off_t>(MaxRunsRead);
  }
  std::string text;
  std::array<char, 65536> buf{};
  tessera::Error err;
  // The bound on text.size() holds even if another program appends during the reading. Each pread
  // names its offset, so the file position plays no part.
  for (off_t at = from; text.size() < MaxRunsRead;) {
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = tessera::Error("reading the record of games: " + runsError("read", path));
      break;
    }
    if (n == 0) break;
    text.append(buf.data(), std::min(static_cast<size_t>(n), MaxRunsRead - text.size()));
    at += n;
  }
  ::close(fd);
  // Reading from the middle of the file starts within a line.
  if (from > 0) text.erase(0, std::min(text.size(), text.find('\n') + 1));
  // Whatever was read before an error is still decoded and returned beside it.
  return {DecodeRuns(text), err};
}

// An escape beats any depth; then the deeper run wins, then the one with fewer turns, then the
// earlier date. At equal depth, 900 turns rank above 1200. Equal runs give false both ways, as the
// sort requires.
bool BetterRun(const runEntry& a, const runEntry& b) {
  if (escaped(a) != escaped(b)) return escaped(a);
  if (a.Depth != b.Depth) return a.Depth > b.Depth;
  if (a.Turns != b.Turns) return a.Turns < b.Turns;
  return a.Date < b.Date;
}

std::vector<runEntry> BestRuns(const std::vector<runEntry>& entries) {
  std::vector<runEntry> best;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(best),
               [](const runEntry& e) { return !e.Wizard; });
  // Stable, so runs that tie on all the criteria stay in the order of the file.
  std::stable_sort(best.begin(), best.end(), BetterRun);
  return best;
}

std::vector<runEntry> RecentRuns(const std::vector<runEntry>& entries, size_t n) {
  // Reversed first because the sort is stable: among games with the same date, the one appended
  // last comes first.
  std::vector<runEntry> recent(entries.rbegin(), entries.rend());
  // The file is in the order of the appends; two programs may have ended their games out of order.
  std::stable_sort(recent.begin(), recent.end(),
                   [](const runEntry& a, const runEntry& b) { return a.Date > b.Date; });
  if (recent.size() > n) recent.resize(n);
  return recent;
}

// Rank counts from 1, and 0 means unranked: a wizard game, or an entry not among those read. Games
// counts the non-wizard entries in either case. The entry is found by equality, so it has to be
// complete, Morgue included, before it is appended.
runRank RankOf(const std::vector<runEntry>& entries, const runEntry& e) {
  const std::vector<runEntry> best = BestRuns(entries);
  runRank r{0, static_cast<int32_t>(best.size())};
  if (e.Wizard) return r;
  const auto it = std::find(best.begin(), best.end(), e);
  if (it != best.end()) r.Rank = static_cast<int32_t>(it - best.begin()) + 1;
  return r;
}

std::string Ordinal(int32_t n) {
  const int32_t tens = n % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th", also after hundreds: 111 leaves 11 and gives "111th", while 121
  // leaves 21 and gives "121st".
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return fmt::format("{}{}", n, suffix);
}

std::string RankLine(const runRank& r) {
  if (r.Rank < 1) return "";
  // Comes before the test for rank 1, which a single game would also meet.
  if (r.Games == 1) return "This is your first game in the hall of fame.";
  if (r.Rank == 1) return fmt::format("This game is your best of {} games.", r.Games);
  return fmt::format("This game is your {} best of {} games.", Ordinal(r.Rank), r.Games);
}

std::string RunRow(const runEntry& e) {
  // The widths repeat those of the header in RunsReport and must change with them. A longer
  // outcome is not cut and pushes its row to the right.
  return fmt::format("{:<40} {:>5} {:>6}  {}", e.Outcome, e.Depth, e.Turns, minuteOf(e.Date));
}

std::string RunsReport(const std::vector<runEntry>& entries) {
  if (entries.empty()) return "No finished game recorded yet.\n";
  constexpr size_t shown = 20;
  const std::string header = fmt::format("{:>4} {:<40} {:>5} {:>6}  {:<16}  {}\n", "", "outcome",
                                         "depth", "turns", "date", "seed");
  std::string out = "Hall of fame: the best runs (wizard games are not ranked)\n" + header;
  const std::vector<runEntry> best = BestRuns(entries);
  for (size_t i = 0; i < best.size() && i < shown; ++i) {
    // The number, dot and space take five columns, like the blank prefix of the header and of the
    // recent games, so both tables line up.
    out += fmt::format("{:>3}. {}  {}\n", i + 1, RunRow(best[i]), best[i].Seed);
  }
  // Reached when only wizard games are recorded; they still appear in the list below.
  if (best.empty()) out += "     no game yet\n";
  out += "\nThe most recent games\n" + header;
  for (const runEntry& e : RecentRuns(entries, shown)) {
    out += fmt::format("{:>4} {}  {}{}\n", "", RunRow(e), e.Seed, e.Wizard ? "  (wizard)" : "");
  }
  return out;
}

}  // namespace sundrelin
