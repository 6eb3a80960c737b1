// SPDX-License-Identifier: MIT
#include "Registry.h"

#include <vector>

namespace dw {

bool CRegistry::Create(HKEY root, const std::string& path) {
  Close();
  return RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                         nullptr) == ERROR_SUCCESS;
}

bool CRegistry::Open(HKEY root, const std::string& path, REGSAM access) {
  Close();
  return RegOpenKeyExA(root, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
}

bool CRegistry::Close() {
  if (!key_) return false;
  LONG r = RegCloseKey(key_);
  key_ = nullptr;
  return r == ERROR_SUCCESS;
}

bool CRegistry::ReadString(const std::string& name, std::string* out, const std::string& defaultValue) {
  // One more than the size given, so the text always ends in a zero.
  std::vector<char> buffer(kRegistryStringBytes + 1, '\0');
  DWORD size = kRegistryStringBytes;
  if (!key_ || RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                                &size) != ERROR_SUCCESS) {
    *out = defaultValue;
    return false;
  }
  out->assign(buffer.data());  // up to the terminating zero
  return true;
}

bool CRegistry::ReadDword(const std::string& name, uint32_t* out, uint32_t defaultValue) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!key_ ||
      RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    *out = defaultValue;
    return false;
  }
  *out = value;
  return true;
}

bool CRegistry::WriteString(const std::string& name, const std::string& text) {
  return key_ && RegSetValueExA(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool CRegistry::WriteDword(const std::string& name, uint32_t value) {
  DWORD v = value;
  return key_ &&
         RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

bool CRegistry::Delete(const std::string& name) {
  if (!key_) return false;
  RegDeleteValueA(key_, name.c_str());
  return RegDeleteKeyA(key_, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace dw
