// Command lines of the benchmarks made of "--name N" pairs with positive counts.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace bench {

struct CountOption {
  const char* pszName;  // "--mounts"
  long* pValue;
};

// False on an unknown name, a missing or non-positive count.
inline bool parseCountOptions(int argc, char** argv, std::initializer_list<CountOption> options) {
  if (argc % 2 != 1) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const long nValue = std::strtol(argv[i + 1], nullptr, 10);
    if (nValue <= 0) return false;
    bool bKnown = false;
    for (const CountOption& option : options) {
      if (std::strcmp(argv[i], option.pszName) == 0) {
        *option.pValue = nValue;
        bKnown = true;
      }
    }
    if (!bKnown) return false;
  }
  return true;
}

}  // namespace bench
