// SPDX-License-Identifier: MIT
// The one registry class: every registry access creates or opens a key, reads
// or writes its values and closes it again. Construction opens nothing and
// destruction closes nothing; the user closes the key explicitly.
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
  virtual ~CRegistry() = default;

  bool Create(HKEY root, const std::string& path);
  bool Open(HKEY root, const std::string& path);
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
