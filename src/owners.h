// Owners that release what the package's C-like calls hand out: a stream from FILE_open
// (closed with FILE_close, so pipes are pclosed and the standard streams stay open) and a
// list of words from parse_string or RES_getvals (freed with free_parsed_array).
#pragma once

#include <cstdio>
#include <memory>

#include "vek/files.h"
#include "vek/resrc.h"
#include "vek/tools.h"

struct StreamCloser {
  void operator()(FILE* f) const { FILE_close(f); }
};
/// A stream from FILE_open, closed when the owner goes.
using Stream = std::unique_ptr<FILE, StreamCloser>;

/// A parsed list of words, freed when the owner goes.
class WordList {
 public:
  WordList() = default;
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;
  ~WordList() { clear(); }

  /// The words of `text` split at `delim` (parse_string).
  static WordList split(const char* text, char delim) {
    WordList list;
    parse_string(text, delim, &list.count_, &list.words_);
    return list;
  }
  /// The values of a list resource (RES_getvals).
  static WordList values(const char* name) {
    WordList list;
    RES_getvals(name, &list.count_, &list.words_);
    return list;
  }
  WordList(WordList&& other) noexcept : count_(other.count_), words_(other.words_) {
    other.count_ = 0;
    other.words_ = nullptr;
  }
  WordList& operator=(WordList&& other) noexcept {
    if (this != &other) {
      clear();
      count_ = other.count_;
      words_ = other.words_;
      other.count_ = 0;
      other.words_ = nullptr;
    }
    return *this;
  }
  void clear() {
    free_parsed_array(count_, words_);
    count_ = 0;
    words_ = nullptr;
  }
  int count() const { return count_; }
  char** words() const { return words_; }
  char* operator[](int i) const { return words_[i]; }

 private:
  int count_ = 0;
  char** words_ = nullptr;
};
