// SPDX-License-Identifier: MIT
#include "FileTypes.h"

#include <shlobj.h>
#include <stdlib.h>

#include "Messages.h"
#include "Registry.h"

namespace dw {

namespace {

// Writes, unlinks and checks the shell's registry entries for the two image types. Registration
// fills the ProgID's icon and verb keys first and links the extension to them last. The check
// follows the same path from the other end: extension, ProgID, open command.
constexpr const char* kOpenVerb = "\\Shell\\open";
constexpr const char* kWriteVerb = "\\Shell\\write_image_to_floppy_disk";
constexpr const char* kOldWriteVerb = "write image to floppy disk";

void WriteDefaultValue(const std::string& key, const std::string& text) {
  CRegistry registry;
  registry.Create(HKEY_CLASSES_ROOT, key);
  registry.WriteString("", text);
  registry.Close();
}

void DeleteFromKey(const std::string& key, const std::string& name) {
  CRegistry registry;
  registry.Create(HKEY_CLASSES_ROOT, key);
  registry.Delete(name);
  registry.Close();
}

// The command entry goes before the verb that holds it, since plain Windows key deletion can
// refuse a key that still has subkeys.
void RemoveOldVerb(const char* progId) {
  std::string shell = std::string(progId) + "\\Shell";
  DeleteFromKey(shell + "\\" + kOldWriteVerb, "command");
  DeleteFromKey(shell, kOldWriteVerb);
}

void SetFileType(bool set, const char* extension, const char* progId, const char* iconIndex,
                 const std::string& programPath) {
  if (set) {
    RegisterFileType(extension, progId, iconIndex, programPath);
    return;
  }
  // The empty name stands for the key's default value, where registration stores the ProgID.
  DeleteFromKey(extension, "");
}

}  // namespace

// A missing argv[0] gives an empty string, because a std::string must not be built from a null
// pointer.
std::string ProgramPathForShell() { return __argc > 0 && __argv[0] ? __argv[0] : ""; }

void RegisterFileType(const char* extension, const char* progId, const char* iconIndex,
                      const std::string& programPath) {
  const std::string id = progId;
  // With C:\dw.exe and ",1" the value is C:\dw.exe,1: the file, then the icon index.
  WriteDefaultValue(id + "\\DefaultIcon", FormatText("%s%s", {programPath, iconIndex}));
  WriteDefaultValue(id + kOpenVerb, "&Open");
  // Both parts are quoted so that paths with blanks stay single arguments: "C:\dw.exe" "%1", where
  // the shell puts the image's path for %1.
  WriteDefaultValue(id + kOpenVerb + "\\command", FormatText("\"%s\" %s", {programPath, "\"%1\""}));
  WriteDefaultValue(id + kWriteVerb, "&Write Image to Floppy Disk");
  WriteDefaultValue(id + kWriteVerb + "\\command", FormatText("\"%s\" %s", {programPath, "/W \"%1\""}));
  WriteDefaultValue(extension, id);
}

void RegisterImgType(bool set, const std::string& programPath) {
  SetFileType(set, ".img", kImgProgId, ",1", programPath);
}

void RegisterImzType(bool set, const std::string& programPath) {
  SetFileType(set, ".imz", kImzProgId, ",2", programPath);
}

void RegisterFileTypesFirstRun(const std::string& programPath) {
  RegisterImgType(true, programPath);
  RegisterImzType(true, programPath);
  RemoveOldVerb(kImgProgId);
  RemoveOldVerb(kImzProgId);
}

bool IsTypeRegistered(const char* extension, const std::string& programPath) {
  CRegistry registry;
  std::string progId;
  if (!registry.Open(HKEY_CLASSES_ROOT, extension) || !registry.ReadString("", &progId, "")) {
    registry.Close();
    return false;
  }
  // The same object opens the command key next, so the extension's key is closed first.
  registry.Close();
  std::string command;
  if (!registry.Open(HKEY_CLASSES_ROOT, progId + "\\Shell\\open\\command") ||
      !registry.ReadString("", &command, "")) {
    registry.Close();
    return false;
  }
  registry.Close();
  return command.find(programPath) != std::string::npos;
}

// The registering functions here do not call this, so a caller does it after its changes. The
// event carries no items, hence the two nulls.
void NotifyShellOfAssociations() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace dw
