#include "editors/trusted_path.h"

std::string TrustedPathOfTypedText(const std::string& typed, const std::string& home) {
  if (!typed.empty() && typed[0] == '/') return typed;
  if (typed.empty() || typed[0] != '~' || (typed.size() > 1 && typed[1] != '/')) return "";
  // No home folder to put in its place: the "~" names nothing.
  if (home.empty() || home[0] != '/') return "";
  // The home folder without its trailing slash, unless it is the root.
  std::string path = home;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string rest = typed.substr(1);
  if (rest.empty()) return path;
  return path == "/" ? rest : path + rest;
}
