// The page's files, found beside the installed binary (<bindir>/../share/sundrelin/web) or in
// the source tree of a build, read once at start. Requests name them only through this fixed
// table: nothing a browser sends becomes a path.
#pragma once

#include <map>
#include <string>

#include "tessera/error.h"

namespace sundrelin::server {

struct WebAsset {
  std::string ContentType;
  std::string Body;
};

struct WebAssets {
  std::string Dir;
  std::map<std::string, WebAsset> ByTarget;  // "/" and "/app.js", ...
};

struct LoadedAssets {
  WebAssets Assets;
  tessera::Error Err;
};

// The first folder of these that holds the page: <dir of program>/../share/sundrelin/web, then
// the source tree's (for a build tree).
LoadedAssets LoadWebAssets();

}  // namespace sundrelin::server
