/*
 * Makes random tokens and ids, and keeps the list of players both in memory and as one folder each
 * on disk. Load fills the list from the folders and Create adds a player to both. Find hashes the
 * token it is given and looks for that hash in memory, so it does not touch the disk.
 */
#include "sundrelin/server/tokens.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "boost/uuid/detail/sha1.hpp"
#include "fmt/format.h"

namespace sundrelin::server {

namespace {

constexpr size_t tokenBytes = 16;
constexpr size_t idBytes = 8;
constexpr char hashFileName[] = "token.sha1";

// n may be at most 32, the size of the buffer. getrandom may be interrupted or give fewer bytes
// than asked, so the loop goes on from what it has.
std::string randomHex(size_t n) {
  std::array<unsigned char, 32> bytes{};
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    // Without the kernel's randomness no secret can be made; going on would make a guessable one.
    if (r <= 0) throw std::runtime_error("getrandom failed: " + std::string(std::strerror(errno)));
    got += static_cast<size_t>(r);
  }
  std::string hex;
  for (size_t i = 0; i < n; ++i) hex += fmt::format("{:02x}", bytes[i]);
  return hex;
}

// Any failure gives an empty text, which Load then rejects as a hash. O_NOFOLLOW refuses a
// symbolic link in the file's place, and 128 bytes are ample for 40 digits and a newline.
std::string readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

tessera::Error sysError(const std::string& what) {
  return tessera::Error(what + ": " + std::strerror(errno));
}

}  // namespace

std::string NewToken() { return randomHex(tokenBytes); }
std::string NewId() { return randomHex(idBytes); }

bool IsHexOfLength(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string HashToken(std::string_view token) {
  boost::uuids::detail::sha1 sha;
  sha.process_bytes(token.data(), token.size());
  boost::uuids::detail::sha1::digest_type digest;
  sha.get_digest(digest);
  std::string hex;
  // Padding each of the five words to eight digits gives the 40 that Load asks for; without it, a
  // word such as 0x0000abcd would come out short.
  for (const auto word : digest) hex += fmt::format("{:08x}", word);
  return hex;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Differences are gathered instead of returning at the first: "abc" and "abd" leave 'c' ^ 'd'
    // = 7 in diff.
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

PlayerStore::PlayerStore(std::string dir) : dir(std::move(dir)) {}

// Adds to the list without clearing it, so call it once per store. A missing folder is made and
// counts as no players.
tessera::Error PlayerStore::Load() {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    if (errno != ENOENT) return sysError("opendir " + dir);
    if (::mkdir(dir.c_str(), 0700) != 0) return sysError("mkdir " + dir);
    return {};
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string id = e->d_name;
    if (!IsHexOfLength(id, idBytes * 2)) continue;
    std::string hash = readSmallFile(dir + "/" + id + "/" + hashFileName);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == ' ')) hash.pop_back();
    // A folder without a well-formed hash, such as one whose Create broke off, is passed over.
    if (IsHexOfLength(hash, 40)) players.push_back({id, std::move(hash)});
  }
  ::closedir(d);
  return {};
}

PlayerStore::NewPlayer PlayerStore::Create() {
  NewPlayer p{NewId(), NewToken(), {}};
  const std::string home = HomeOf(p.Id);
  // An id that is already taken fails here with EEXIST, so two players never share a folder.
  if (::mkdir(home.c_str(), 0700) != 0) {
    p.Err = sysError("mkdir " + home);
    return p;
  }
  const std::string hash = HashToken(p.Token);
  const std::string path = home + "/" + hashFileName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    p.Err = sysError("open " + path);
    return p;
  }
  const std::string line = hash + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced) {
    p.Err = sysError("write " + path);
    return p;
  }
  // The player joins the list only after its hash was written and synced; Find does not know one
  // whose Create failed.
  players.push_back({p.Id, hash});
  return p;
}

std::optional<std::string> PlayerStore::Find(std::string_view token) const {
  if (!IsHexOfLength(token, tokenBytes * 2)) return std::nullopt;
  const std::string hash = HashToken(token);
  std::optional<std::string> found;
  // Every entry is compared, so the time does not tell how far down the list a match was.
  for (const entry& e : players) {
    if (ConstantTimeEqual(e.hash, hash)) found = e.id;
  }
  return found;
}

std::vector<std::string> PlayerStore::Ids() const {
  std::vector<std::string> ids;
  for (const entry& e : players) ids.push_back(e.id);
  return ids;
}

}  // namespace sundrelin::server
