// Who a browser is: a random secret token that the browser keeps, and a random public id that
// names the player's data directory. Neither is ever taken from a client as a path: a token is
// only compared (by its hash, in constant time) with the hashes the server keeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessera/error.h"

namespace sundrelin::server {

// 128 random bits from the kernel, as 32 lower-case hex digits.
std::string NewToken();
// 64 random bits, as 16 lower-case hex digits.
std::string NewId();
// Whether text has exactly the form NewToken (digits = 32) or NewId (digits = 16) makes.
bool IsHexOfLength(std::string_view text, size_t digits);
// The token's SHA-1, in hex: what the server keeps instead of the token.
std::string HashToken(std::string_view token);
// Compares two texts in a time that depends only on their lengths.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// The players known to the server: one folder per player under dir, named by its id and holding
// the hash of its token (mode 0600) and the game's own data directory.
class PlayerStore {
 public:
  explicit PlayerStore(std::string dir);
  // Reads the folders kept by earlier runs.
  tessera::Error Load();

  struct NewPlayer {
    std::string Id;
    std::string Token;
    tessera::Error Err;
  };
  NewPlayer Create();
  // The id of the player whose token this is; every kept hash is compared.
  std::optional<std::string> Find(std::string_view token) const;
  // The folder of a player's own files (HOME and LOCALAPPDATA of its games).
  std::string HomeOf(const std::string& id) const { return dir + "/" + id; }
  // The folder of a player's games' data directory, in its home.
  std::string DataDirOf(const std::string& id) const { return HomeOf(id) + "/sundrelin"; }
  std::vector<std::string> Ids() const;

 private:
  struct entry {
    std::string id;
    std::string hash;
  };
  std::string dir;
  std::vector<entry> players;
};

}  // namespace sundrelin::server
