#include "lexpath/lexpath.h"

namespace vellmark::lexpath {

std::string clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const std::size_t n = path.size();
  std::string out;
  out.reserve(n);
  std::size_t r = 0;
  std::size_t dotdot = 0;  // where ".." can no longer back up
  if (rooted) {
    out.push_back('/');
    r = 1;
    dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        // Back up to the previous separator.
        std::size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      while (r < n && path[r] != '/') out.push_back(path[r++]);
    }
  }
  if (out.empty()) return ".";
  return out;
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool any = false;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (any) joined.push_back('/');
    joined += p;
    any = true;
  }
  return any ? clean(joined) : std::string();
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  bool any = false;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (any) joined.push_back('/');
    joined += p;
    any = true;
  }
  return any ? clean(joined) : std::string();
}

std::string base(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 0 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::string dir(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view d =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  return clean(d);
}

std::string ext(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '/') break;
    if (c == '.') return std::string(path.substr(i - 1));
  }
  return "";
}

bool isAbs(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

bool rel(std::string_view basepath, std::string_view target, std::string& out) {
  std::string b = clean(basepath);
  std::string t = clean(target);
  if (b == t) {
    out = ".";
    return true;
  }
  if (b == ".") b.clear();
  if (isAbs(b) != isAbs(t)) return false;
  auto split = [](const std::string& s) {
    std::vector<std::string> segs;
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '/') {
        ++i;
        continue;
      }
      std::size_t j = s.find('/', i);
      if (j == std::string::npos) j = s.size();
      segs.push_back(s.substr(i, j - i));
      i = j;
    }
    return segs;
  };
  std::vector<std::string> bs = split(b), ts = split(t);
  std::size_t common = 0;
  while (common < bs.size() && common < ts.size() && bs[common] == ts[common]) ++common;
  for (std::size_t i = common; i < bs.size(); ++i) {
    if (bs[i] == "..") return false;
  }
  std::string r;
  for (std::size_t i = common; i < bs.size(); ++i) {
    if (!r.empty()) r.push_back('/');
    r += "..";
  }
  for (std::size_t i = common; i < ts.size(); ++i) {
    if (!r.empty()) r.push_back('/');
    r += ts[i];
  }
  out = r.empty() ? "." : r;
  return true;
}

}  // namespace vellmark::lexpath
