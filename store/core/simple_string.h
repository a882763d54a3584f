// SimpleString: the store's owned, NUL-terminated byte string.
//
// The buffer is always allocated and always NUL-terminated; there is no
// length field, so a string ends at its first NUL. Bytes are never
// interpreted: keys, domain names and paths are kept exactly as given.
// Every copy and every assignment duplicates the buffer.
#ifndef ZINTAR_STORE_CORE_SIMPLE_STRING_H_
#define ZINTAR_STORE_CORE_SIMPLE_STRING_H_

namespace SASM {

class SimpleString {
 public:
  // The empty string.
  SimpleString();
  // A copy of `text`; a null `text` gives the empty string. Implicit so that
  // a literal can be passed wherever a key or a path is expected.
  SimpleString(const char* text);  // NOLINT(google-explicit-constructor)
  SimpleString(const SimpleString& other);
  SimpleString& operator=(const SimpleString& other);
  ~SimpleString();

  // Appends `suffix` (nothing for null). Returns false, leaving the text as
  // it was, only when the combined buffer cannot be allocated.
  bool AppendString(const char* suffix);

  // A new buffer (array new, owned by the caller) holding a copy of
  // `source`; a null `source` gives a 1-byte buffer holding only the NUL.
  // Allocation failure throws std::bad_alloc: the store relies on every
  // string having a buffer, so running out of memory here ends the program.
  static char* CopyString(const char* source);

  // The buffer, read directly by callers that hand the text to C functions.
  char* mString;
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_SIMPLE_STRING_H_
