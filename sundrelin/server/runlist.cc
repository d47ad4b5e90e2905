/*
 * Keeps each player's finished runs in memory and makes the ranked and the newest list from them.
 * Refresh has to run first, because the lists are built from what it stored and read no records
 * themselves. Listing a run also gives its recording an id, which Find later turns back into
 * player and morgue name. The listed entries point into the stored runs, so they must not be used
 * after a later Refresh.
 */
#include "sundrelin/server/runlist.h"

#include <sys/stat.h>

#include <algorithm>

#include "sundrelin/persist/morgue.h"
#include "sundrelin/server/tokens.h"
#include "tessera/log.h"

namespace sundrelin::server {

namespace {

// Has to agree with the length of the ids NewId makes, or Find would refuse them all.
constexpr size_t replayIdDigits = 16;

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes only the entry and the replay id; the player's id and data directory stay out of the JSON.
nlohmann::json runJson(const RunList::Listed& l) {
  const runEntry& e = *l.Entry;
  return {
      {"outcome", e.Outcome},
      {"depth", e.Depth},
      {"turns", e.Turns},
      {"date", e.Date},
      // As text: a seed has more bits than a number of the page keeps exactly.
      {"seed", std::to_string(e.Seed)},
      {"wizard", e.Wizard},
      {"replay", l.ReplayId.empty() ? nlohmann::json(nullptr) : nlohmann::json(l.ReplayId)},
  };
}

}  // namespace

// A record is read again only when its time or size differs from the last reading. Players missing
// from the argument keep the runs they had.
void RunList::Refresh(const std::vector<Player>& players) {
  for (const Player& p : players) {
    playerRuns& runs = byPlayer[p.Id];
    runs.who = p;
    const std::string path = p.DataDir + "/" + RunsFileName;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // Without a record the player has no runs. The -1 matches no real file, so a record that
      // comes back is read whatever its time and size.
      runs.entries.clear();
      runs.mtimeNs = runs.size = -1;
      continue;
    }
    const int64_t mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    if (mtimeNs == runs.mtimeNs && st.st_size == runs.size) continue;
    readRuns read = ReadRuns(path);
    // The old entries and the old time and size stay, so the next Refresh tries this record again.
    if (read.Err) {
      tessera::LogLine("the runs of player " + p.Id + ": " + read.Err.Text());
      continue;
    }
    runs.entries = std::move(read.Runs.Entries);
    runs.mtimeNs = mtimeNs;
    runs.size = st.st_size;
  }
}

// The recording is looked for on every call, so a run loses its id in the lists once the file is
// gone. The key holds the player too, as two players may have morgues of the same name.
std::string RunList::replayIdOf(const Player& who, const runEntry& e) {
  if (e.Morgue.empty() || !IsMorgueName(e.Morgue)) return "";
  if (!isRegularFile(MorgueReplayPath(who.DataDir, e.Morgue))) return "";
  const std::string key = who.Id + "/" + e.Morgue;
  auto it = ids.find(key);
  if (it == ids.end()) {
    std::string id = NewId();
    while (recordings.count(id) != 0) id = NewId();
    it = ids.emplace(key, id).first;
    // Both maps are filled together: ids keeps the id the same from list to list, recordings lets
    // Find go back.
    recordings[id] = {who.Id, e.Morgue};
  }
  return it->second;
}

std::vector<RunList::Listed> RunList::listed(std::vector<Listed> all, size_t n) {
  // Cut before the ids are made, so that only the runs shown cost a file check and an id.
  if (all.size() > n) all.resize(n);
  for (Listed& l : all) l.ReplayId = replayIdOf(*l.Who, *l.Entry);
  return all;
}

std::vector<RunList::Listed> RunList::Best(size_t n) {
  std::vector<Listed> all;
  for (const auto& [id, runs] : byPlayer) {
    for (const runEntry& e : runs.entries) {
      if (!e.Wizard) all.push_back({&runs.who, &e, ""});
    }
  }
  // Stable, so runs that rank equal stay in the order of player id and then of the record.
  std::stable_sort(all.begin(), all.end(),
                   [](const Listed& a, const Listed& b) { return BetterRun(*a.Entry, *b.Entry); });
  return listed(std::move(all), n);
}

std::vector<RunList::Listed> RunList::Recent(size_t n) {
  std::vector<Listed> all;
  for (const auto& [id, runs] : byPlayer) {
    // A player's record is oldest first: newest first within a player, so that games of the
    // same second keep their order.
    for (auto e = runs.entries.rbegin(); e != runs.entries.rend(); ++e) {
      all.push_back({&runs.who, &*e, ""});
    }
  }
  // Dates compare as text, which is also time order for the form "2027-01-03T10:00:00Z".
  std::stable_sort(all.begin(), all.end(),
                   [](const Listed& a, const Listed& b) { return a.Entry->Date > b.Entry->Date; });
  return listed(std::move(all), n);
}

nlohmann::json RunList::Json(size_t n) {
  nlohmann::json best = nlohmann::json::array();
  for (const Listed& l : Best(n)) best.push_back(runJson(l));
  nlohmann::json recent = nlohmann::json::array();
  for (const Listed& l : Recent(n)) recent.push_back(runJson(l));
  return {{"best", best}, {"recent", recent}};
}

std::optional<RunList::Recording> RunList::Find(std::string_view id) const {
  // Anything of another shape is dropped before the lookup.
  if (!IsHexOfLength(id, replayIdDigits)) return std::nullopt;
  const auto it = recordings.find(std::string(id));
  if (it == recordings.end()) return std::nullopt;
  // The player's directory is taken from the latest Refresh, and the file is checked again because
  // it may have gone since the list was sent.
  const auto player = byPlayer.find(it->second.PlayerId);
  if (player == byPlayer.end() ||
      !isRegularFile(MorgueReplayPath(player->second.who.DataDir, it->second.Morgue))) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace sundrelin::server
