#pragma once
// A private-profile text file ("[Section]" lines and "Key=value" lines) held in memory.
// Every line is kept in its place, including comments, blank lines and lines this code does
// not understand, so rewriting the file changes only the values that were set. Lines may end
// in CR LF or LF; the file is written back with the ending its first line used (CR LF for a
// new file). Section and key names compare without regard to ASCII case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniDocument {
 public:
  // Replaces the content with the lines of text (any bytes; a NUL is an ordinary character).
  void parse(std::string_view text);
  void clear();

  // The value of the first key of that name in the first section of that name that has it,
  // with the blanks around it removed; false when there is none.
  bool get(std::string_view section, std::string_view key, std::string* value) const;

  // Sets the key's value. An existing key keeps its line and its spelling; a new key goes
  // after the last non-blank line of its section; a new section goes at the end of the file.
  // Returns true when the text of the file changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);

  std::string text() const;
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& line_ending() const { return eol_; }

 private:
  void build_index() const;

  std::vector<std::string> lines_;
  std::string eol_ = "\r\n";
  // Lookup tables over lines_, rebuilt after a line is inserted: the header lines of each
  // section name (lower case), every header line in order, and for "section\0key" (lower
  // case) the line of its first occurrence.
  mutable bool indexed_ = false;
  mutable std::unordered_map<std::string, std::vector<size_t>> sections_;
  mutable std::vector<size_t> headers_;
  mutable std::unordered_map<std::string, size_t> keys_;
};

// Reads a whole integer value: blanks, an optional sign, decimal digits, blanks, nothing else,
// within the range of int32_t. False for anything else (empty, "12abc", "0x10", "1e3").
bool ini_parse_int(std::string_view text, int32_t* out);

// Writes bytes to path so that the old file stays whole until the new one is complete: the
// bytes go to path + ".tmp" beside it, are flushed to the disk, and the temporary file is then
// renamed over path, and the folder is synced so the rename itself is kept. On any failure the
// temporary file is removed and false is returned; the old file is untouched.
bool ini_save_file(const std::string& path, const std::string& bytes);

// Reads the whole file at path into out; false when it cannot be opened or read.
bool ini_load_file(const std::string& path, std::string* out);

// Test hook: called before each piece of a save is written with the number of bytes written
// so far; returning false fails the save at that point, as a full disk would. Null for none.
using IniWriteHook = bool (*)(size_t bytesWritten);
void ini_set_write_hook(IniWriteHook hook);
