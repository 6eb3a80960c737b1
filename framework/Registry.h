// SPDX-License-Identifier: MIT
// The one registry class: every registry access creates or opens a key, reads
// or writes its values and closes it again. Construction opens nothing; the
// key closes itself when the object goes, and Create or Open closes the key
// held before (7-Zip's CKey). Close says whether the system closed it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace dw {

// Size of the buffer ReadString reads into; longer values are not read.
constexpr DWORD kRegistryStringBytes = 16300;

class CRegistry {
 public:
  CRegistry() = default;
  ~CRegistry() { Close(); }
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  bool Create(HKEY root, const std::string& path);
  // `access`: KEY_READ for a key the user may only read (HKEY_CLASSES_ROOT).
  bool Open(HKEY root, const std::string& path, REGSAM access = KEY_ALL_ACCESS);
  bool Close();
  // "" names the key's default value. The stored type is not looked at.
  bool ReadString(const std::string& name, std::string* out, const std::string& defaultValue);
  bool ReadDword(const std::string& name, uint32_t* out, uint32_t defaultValue);
  bool WriteString(const std::string& name, const std::string& text);
  bool WriteDword(const std::string& name, uint32_t value);
  // Deletes the value `name`, then the sub-key `name`; the result is the key's.
  bool Delete(const std::string& name);

  HKEY Key() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace dw
