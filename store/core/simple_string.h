// SimpleString: the store's owned, NUL-terminated byte string.
//
// The buffer is always there and always NUL-terminated; there is no
// length field, so a string ends at its first NUL. Bytes are never
// interpreted: keys, domain names and paths are kept exactly as given.
// Every copy and every assignment duplicates the buffer, except of an
// interned string (see interned_names.h): its buffer is the one shared,
// never-freed copy of the name, which its copies share in turn and which
// must never be written through.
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

  // A string holding `text` (null gives ""): interned, so that it and its
  // copies share one buffer, when `text` is short enough and the pool has
  // room; otherwise a copy as SimpleString(text) makes.
  static SimpleString Interned(const char* text);
  // The interned string of `text` when it has been interned already;
  // otherwise a copy. Never adds a name to the pool.
  static SimpleString SharedOrCopy(const char* text);
  // True when the buffer is the shared, interned copy of the text.
  bool IsInterned() const;

  // A new buffer (array new, owned by the caller) holding a copy of
  // `source`; a null `source` gives a 1-byte buffer holding only the NUL.
  // Allocation failure throws std::bad_alloc: the store relies on every
  // string having a buffer, so running out of memory here ends the program.
  static char* CopyString(const char* source);

  // The buffer, read directly by callers that hand the text to C functions.
  char* mString;

 private:
  struct Shared {};
  // Points at the interned `name` without copying it.
  SimpleString(const char* name, Shared);
};

}  // namespace SASM

#endif  // ZINTAR_STORE_CORE_SIMPLE_STRING_H_
