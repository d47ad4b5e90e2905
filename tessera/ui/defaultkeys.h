// The widgets' key settings: a list of keys left empty by the caller takes the widget's defaults.
#pragma once

#include <initializer_list>
#include <vector>

#include "tessera/messages.h"

namespace tessera::ui {

inline void DefaultKeys(std::vector<Key>& keys, std::initializer_list<Key> defaults) {
  if (keys.empty()) keys = defaults;
}

}  // namespace tessera::ui
