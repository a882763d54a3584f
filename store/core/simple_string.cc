#include "store/core/simple_string.h"

#include <cstring>
#include <new>

namespace SASM {

char* SimpleString::CopyString(const char* source) {
  if (source == nullptr) source = "";
  const size_t length = strlen(source);
  char* copy = new char[length + 1];
  memcpy(copy, source, length + 1);
  return copy;
}

SimpleString::SimpleString() : mString(CopyString(nullptr)) {}

SimpleString::SimpleString(const char* text) : mString(CopyString(text)) {}

SimpleString::SimpleString(const SimpleString& other) : mString(CopyString(other.mString)) {}

SimpleString& SimpleString::operator=(const SimpleString& other) {
  if (this == &other) return *this;
  char* copy = CopyString(other.mString);
  delete[] mString;
  mString = copy;
  return *this;
}

SimpleString::~SimpleString() { delete[] mString; }

bool SimpleString::AppendString(const char* suffix) {
  if (suffix == nullptr) return true;
  const size_t old_length = strlen(mString);
  const size_t suffix_length = strlen(suffix);
  char* combined = new (std::nothrow) char[old_length + suffix_length + 1];
  if (combined == nullptr) return false;
  memcpy(combined, mString, old_length);
  // The suffix may be this string's own buffer, so copy it before releasing.
  memcpy(combined + old_length, suffix, suffix_length + 1);
  delete[] mString;
  mString = combined;
  return true;
}

}  // namespace SASM
