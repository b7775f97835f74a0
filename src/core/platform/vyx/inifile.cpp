// The settings document in memory and its safe save.
#include "core/platform/vyx/inifile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// Holds a settings file as a vector of lines with a lookup index over it, and reads and writes the
// file's bytes. A change goes from ini_load_file through parse, set and text to ini_save_file; the
// two file functions know nothing of the document. parse leaves the index unbuilt, the first get
// or set builds it, and set then patches it in place. The index stores line numbers, so whatever
// moves a line must also move its numbers.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A "[name]" line gives its name.
bool header_name(std::string_view line, std::string_view* name) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  // The first ']' ends the name and the rest of the line is ignored: "[Video] x" gives "Video".
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = trim(line.substr(1, close - 1));
  return true;
}

// A "key=value" line gives its key and value; comments (";" first) are not keys.
bool key_line(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = trim(t.substr(0, eq));
  if (k.empty()) return false;
  *key = k;
  *value = trim(t.substr(eq + 1));
  return true;
}

IniWriteHook gWriteHook = nullptr;

}  // namespace

void IniDocument::clear() {
  lines_.clear();
  // The index goes with the lines, since its numbers would point into text that is gone.
  indexed_ = false;
  sections_.clear();
  headers_.clear();
  keys_.clear();
  eol_ = "\r\n";
}

void IniDocument::parse(std::string_view text) {
  clear();
  size_t first_lf = text.find('\n');
  // The test for first_lf > 0 keeps a text that starts with LF from reading before its beginning.
  if (first_lf != std::string_view::npos) eol_ = (first_lf > 0 && text[first_lf - 1] == '\r') ? "\r\n" : "\n";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // stray CRs go with the break
    lines_.emplace_back(line);
    // A final line break opens no extra line: "a\nb\n" and "a\nb" both give two lines, and text()
    // ends both with a break.
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
}

std::string lower_name(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

void IniDocument::build_index() const {
  sections_.clear();
  headers_.clear();
  keys_.clear();
  std::string current;
  bool inSection = false;
  std::string_view name, key, value;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (header_name(lines_[i], &name)) {
      current = lower_name(name);
      inSection = true;
      // Sections that repeat a name share one entry here, and their keys fall under the same
      // prefix.
      sections_[current].push_back(i);
      headers_.push_back(i);
    } else if (inSection && key_line(lines_[i], &key, &value)) {
      // The NUL between the names keeps section "ab" with key "c" apart from section "a" with key
      // "bc". Keys above the first header are not indexed.
      keys_.emplace(current + '\0' + lower_name(key), i);  // the first one stays
    }
  }
  indexed_ = true;
}

bool IniDocument::get(std::string_view section, std::string_view key, std::string* value) const {
  if (!indexed_) build_index();
  auto it = keys_.find(lower_name(section) + '\0' + lower_name(key));
  if (it == keys_.end()) return false;
  std::string_view k, v;
  // The result needs no check, because only lines that key_line accepted are in keys_.
  key_line(lines_[it->second], &k, &v);
  value->assign(v);
  return true;
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  if (!indexed_) build_index();
  std::string lsection = lower_name(section);
  auto it = keys_.find(lsection + '\0' + lower_name(key));
  if (it != keys_.end()) {
    std::string_view k, v;
    key_line(lines_[it->second], &k, &v);
    // k and v point into the old line, so the new one is built in full before it replaces that
    // line.
    std::string line = std::string(k) + "=" + std::string(value);
    // The whole line is compared, so setting 5 on "Key = 5" writes "Key=5" and counts as a change.
    if (line == lines_[it->second]) return false;
    lines_[it->second] = std::move(line);  // same kind of line: the index stays good
    return true;
  }
  std::string line = std::string(key) + "=" + std::string(value);
  std::string lkey = lsection + '\0' + lower_name(key);
  auto sec = sections_.find(lsection);
  if (sec != sections_.end()) {
    size_t header = sec->second.front();
    // The search needs headers_ in ascending order, which both the build and the inserts keep.
    auto next = std::upper_bound(headers_.begin(), headers_.end(), header);
    // With "[A]", "x=1", "", "[B]" a new key of A starts at 3, steps back over the blank line to
    // 2, and "[B]" moves to 4.
    size_t at = next == headers_.end() ? lines_.size() : *next;
    while (at > header + 1 && trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + long(at), std::move(line));
    // Every line from at on moved down by one.
    for (auto& [name, list] : sections_)
      for (size_t& i : list)
        if (i >= at) ++i;
    for (size_t& i : headers_)
      if (i >= at) ++i;
    for (auto& [name, i] : keys_)
      if (i >= at) ++i;
    // Added after the shift; earlier, the new entry would itself be moved to at + 1.
    keys_.emplace(std::move(lkey), at);
    return true;
  }
  // A blank line sets the new section apart, unless the file is empty or already ends in one.
  if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
  lines_.push_back("[" + std::string(section) + "]");
  sections_[lsection].push_back(lines_.size() - 1);
  headers_.push_back(lines_.size() - 1);
  lines_.push_back(std::move(line));
  keys_.emplace(std::move(lkey), lines_.size() - 1);
  return true;
}

std::string IniDocument::text() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += eol_;
  }
  return out;
}

bool ini_parse_int(std::string_view text, int32_t* out) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // The limit is one above INT32_MAX so that -2147483648 gets through; the range test below
    // turns away +2147483648. Stopping here also keeps a long row of digits from overflowing v.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = int32_t(v);
  return true;
}

void ini_set_write_hook(IniWriteHook hook) { gWriteHook = hook; }

bool ini_save_file(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  const size_t kPiece = 64;  // small pieces, so a failure can strike part-way through
  while (ok && done < bytes.size()) {
    if (gWriteHook && !gWriteHook(done)) {
      ok = false;
      break;
    }
    size_t n = bytes.size() - done < kPiece ? bytes.size() - done : kPiece;
    ssize_t w = ::write(fd, bytes.data() + done, n);
    if (w < 0 && errno == EINTR) continue;
    // A write may take fewer bytes than asked, so done advances by what was taken. Zero counts as
    // failure, or the loop might never end.
    if (w <= 0) ok = false;
    else done += size_t(w);
  }
  // The data must be on the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The directory entry of the rename reaches the disk as well.
  size_t slash = path.rfind('/');
  // "cfg/a.ini" gives "cfg", "/a.ini" gives "/" and "a.ini" gives ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  // A folder that cannot be opened or synced does not fail the save, as the new file is already in
  // place.
  return true;
}

bool ini_load_file(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // fread returns 0 both at the end and on an error, so the stream is asked before it is closed.
  // After an error, out holds what was read up to then.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
