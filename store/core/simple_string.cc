#include "store/core/simple_string.h"

#include <cstring>
#include <new>

#include "store/core/interned_names.h"

namespace SASM {

namespace {

// The pool's bytes are never written through a SimpleString: the cast only
// lets the shared buffer sit in the same `char*` every string has.
char* SharedBuffer(const char* name) { return const_cast<char*>(name); }

// A copy of `source`'s buffer, or the buffer itself when it is interned.
char* BufferFor(const char* source) {
  return IsInternedName(source) ? SharedBuffer(source) : SimpleString::CopyString(source);
}

}  // namespace

char* SimpleString::CopyString(const char* source) {
  if (source == nullptr) source = "";
  const size_t length = strlen(source);
  char* copy = new char[length + 1];
  memcpy(copy, source, length + 1);
  return copy;
}

SimpleString::SimpleString() : mString(CopyString(nullptr)) {}

SimpleString::SimpleString(const char* text) : mString(CopyString(text)) {}

SimpleString::SimpleString(const char* name, Shared) : mString(SharedBuffer(name)) {}

SimpleString::SimpleString(const SimpleString& other) : mString(BufferFor(other.mString)) {}

SimpleString& SimpleString::operator=(const SimpleString& other) {
  if (this == &other) return *this;
  char* copy = BufferFor(other.mString);
  if (!IsInterned()) delete[] mString;
  mString = copy;
  return *this;
}

SimpleString::~SimpleString() {
  if (!IsInterned()) delete[] mString;
}

SimpleString SimpleString::Interned(const char* text) {
  const char* name = InternName(text == nullptr ? "" : text);
  if (name == nullptr) return SimpleString(text);
  return SimpleString(name, Shared());
}

SimpleString SimpleString::SharedOrCopy(const char* text) {
  const char* name = FindInternedName(text == nullptr ? "" : text);
  if (name == nullptr) return SimpleString(text);
  return SimpleString(name, Shared());
}

bool SimpleString::IsInterned() const { return IsInternedName(mString); }

bool SimpleString::AppendString(const char* suffix) {
  if (suffix == nullptr) return true;
  const size_t old_length = strlen(mString);
  const size_t suffix_length = strlen(suffix);
  char* combined = new (std::nothrow) char[old_length + suffix_length + 1];
  if (combined == nullptr) return false;
  memcpy(combined, mString, old_length);
  // The suffix may be this string's own buffer, so copy it before releasing.
  memcpy(combined + old_length, suffix, suffix_length + 1);
  if (!IsInterned()) delete[] mString;
  mString = combined;
  return true;
}

}  // namespace SASM
