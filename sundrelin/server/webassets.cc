/*
 * Reads the browser page into memory from the first candidate folder that holds it whole: the
 * installed share folder when it is known, then the source folder when the build defines one.
 * Files of two folders are never mixed, and when no folder will do, the error names each one
 * tried.
 */
#include "sundrelin/server/webassets.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sundrelin/sharedir.h"

namespace sundrelin::server {

namespace {

struct assetFile {
  const char* target;
  const char* file;
  const char* type;
};

constexpr assetFile assetFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

bool readFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream text;
  // An empty file still counts as read: the insertion then only marks text as failed, and out
  // becomes empty.
  text << f.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

LoadedAssets LoadWebAssets() {
  std::vector<std::string> dirs;
  if (const std::filesystem::path share = ShareDir(); !share.empty()) {
    dirs.push_back((share / "web").string());
  }
#ifdef SUNDRELIN_WEB_SOURCE_DIR
  dirs.push_back(SUNDRELIN_WEB_SOURCE_DIR);
#endif
  for (const std::string& dir : dirs) {
    WebAssets assets{dir, {}};
    bool complete = true;
    for (const assetFile& f : assetFiles) {
      WebAsset asset{f.type, {}};
      if (!readFile(dir + "/" + f.file, asset.Body)) {
        // One missing file rejects the folder; what was read from it goes with assets, which is
        // new for each folder.
        complete = false;
        break;
      }
      assets.ByTarget[f.target] = std::move(asset);
    }
    if (complete) return {std::move(assets), {}};
  }
  std::string tried;
  for (const std::string& dir : dirs) tried += " " + dir;
  return {{}, tessera::Error("the page's files are in none of:" + tried)};
}

}  // namespace sundrelin::server
