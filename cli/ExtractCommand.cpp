// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ControlCharacters.h"
#include "ExitStatus.h"
#include "DiskFiles.h"
#include "LineMessages.h"
#include "Messages.h"

namespace dw {

namespace {

// A descriptor closed when it goes out of scope.
class CFd {
 public:
  explicit CFd(int fd = -1) : fd_(fd) {}
  ~CFd() { Reset(-1); }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  // Closes the descriptor held so far and takes over `fd`; the destructor passes -1, which leaves
  // nothing to close.
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }
  // Gives the descriptor up without closing it: the caller now answers for it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// WRITE_EXISTS is kept apart from WRITE_FAILED so that the user is told that the name is taken,
// not that the writing failed.
enum WriteResult { WRITTEN = 0, WRITE_FAILED = -1, WRITE_EXISTS = -2 };

bool StartsWithFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || folder == "/") return true;
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(folder[i])))
      return false;
  // The match must end at a whole name: "/docs" takes "/DOCS" and "/docs/a.txt", but not
  // "/docs2/a.txt".
  return path.size() == folder.size() || path[folder.size()] == '/';
}

// "/Docs/a.txt" for "Docs/a.txt", "/docs/A.TXT/" alike (FAT names compare
// without regard to case).
std::string DiskPath(const std::string& named) {
  // An empty name becomes "/", which StartsWithFolder matches with every path.
  std::string path = named.empty() || named[0] != '/' ? "/" + named : named;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Without named paths everything is selected, except deleted files, which need the option for them
// in either case. CheckNamedPaths applies the same rule and must stay in step.
bool Selected(const ImageFile& file, const LinuxCommandLine& line) {
  if (file.deleted && !line.deleted) return false;
  if (line.paths.empty()) return true;
  for (const std::string& named : line.paths)
    if (StartsWithFolder(file.path, DiskPath(named))) return true;
  return false;
}

// Opens (creating where missing) the folder `name` inside `parent`, never
// through a symbolic link.
int OpenFolderAt(int parent, const std::string& name) {
  // An existing entry is accepted here whatever it is; the open below then fails if it is a file
  // or a symbolic link.
  if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder that holds the last of `names`, below `root`: a new
// descriptor, or -1 with errno set.
int OpenParentFolder(int root, const std::vector<std::string>& names) {
  // A duplicate, because the loop closes each folder it leaves and `root` must stay open for the
  // caller. With a single name the loop does nothing and the duplicate is the result.
  int folder = fcntl(root, F_DUPFD_CLOEXEC, 0);
  // Stops before the last name: for DOCS, OLD, A.TXT it opens DOCS and then OLD.
  for (size_t i = 0; folder >= 0 && i + 1 < names.size(); ++i) {
    const int next = OpenFolderAt(folder, names[i]);
    // close may change errno, which has to tell the caller why the open failed.
    const int e = errno;
    close(folder);
    errno = e;
    folder = next;
  }
  return folder;
}

struct timespec LocalTime(const FatTime& time) {
  // UTIME_OMIT makes futimens leave the time as it is, so an entry without a valid date keeps the
  // time of its extraction.
  struct timespec t = {0, UTIME_OMIT};
  if (!time.valid) return t;
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0: March 1995 becomes 95 and 2.
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;  // FAT keeps local time, as DOS showed it
  t.tv_sec = mktime(&tm);
  t.tv_nsec = 0;
  return t;
}

// write may take fewer bytes than asked, so the loop goes on from `done`. An empty file succeeds
// without a call.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure too; otherwise the loop could run forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Gives the finished file `temp` the name `name`: without `replace` only a
// name nobody holds (not even a symbolic link); with it, the name's entry
// itself is replaced, never a link's target.
int TakeName(int folder, const std::string& temp, const std::string& name, bool replace) {
  if (replace) return renameat(folder, temp.c_str(), folder, name.c_str());
  // RENAME_NOREPLACE checks and renames in one step, so no other program can create the name in
  // between.
  if (renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Other errors, EEXIST among them, go back to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without RENAME_NOREPLACE: a hard link fails on any existing name too.
  if (linkat(folder, temp.c_str(), folder, name.c_str(), 0) != 0) return -1;
  // The file has two names after the link; the temporary one goes. A failure here is ignored,
  // since the file already has its proper name.
  unlinkat(folder, temp.c_str(), 0);
  return 0;
}

// Writes `bytes` as `name` in `folder`, with the modification time `mtime`,
// through a new file of its own that takes the name once it is complete and
// synced: a name never holds part of a file.
int WriteFileAt(int folder, const std::string& name, const std::vector<unsigned char>& bytes, const FatTime& mtime,
                bool replace, int* error) {
  static unsigned counter = 0;
  // The process number and the counter keep the temporary names of parallel runs and of successive
  // files apart. It lies in the target folder because a rename cannot cross file systems.
  const std::string temp = ".diskwright-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
  CFd fd(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.Get() < 0) {
    *error = errno;
    return WRITE_FAILED;
  }
  struct timespec times[2] = {LocalTime(mtime), LocalTime(mtime)};
  // The time is set after the last write, which would change it again, and the data is synced
  // before the file gets its name. The chain stops at the first failure, so errno belongs to that
  // step.
  bool written = WriteAll(fd.Get(), bytes) && futimens(fd.Get(), times) == 0 && fsync(fd.Get()) == 0;
  int e = errno;
  // Closed by hand because some file systems report a failed write only at close.
  const int closed = close(fd.Get());
  if (closed != 0 && written) e = errno;
  written = written && closed == 0;
  // The descriptor is already closed; without this the destructor would close the same number
  // again.
  static_cast<void>(fd.Release());
  if (written && TakeName(folder, temp, name, replace) == 0) return WRITTEN;
  if (written) e = errno;
  // The error is already saved in `e`, since this call may change errno.
  unlinkat(folder, temp.c_str(), 0);
  *error = e;
  // EEXIST can come from TakeName when the name is taken.
  return e == EEXIST ? WRITE_EXISTS : WRITE_FAILED;
}

// Builds the path for messages: "out/" with DOCS and A.TXT gives "out/DOCS/A.TXT". The files
// themselves are reached through folder descriptors.
std::string Shown(const std::string& targetDir, const std::vector<std::string>& names) {
  std::string path = targetDir;
  for (const std::string& name : names) path += (path.empty() || path.back() == '/' ? "" : "/") + name;
  return path;
}

// One extraction run. It keeps references to the command line, the listing and the messages, which
// must outlive it.
class CExtraction {
 public:
  CExtraction(const LinuxCommandLine& line, const DiskFiles& files, CLineMessages& messages)
      : line_(line), files_(files), messages_(messages) {}
  int Run(int root);

 private:
  void ExtractOne(int root, int index);
  void Failed(int id, const std::string& shown, int error);
  void SetFolderTimes(int root);

  const LinuxCommandLine& line_;
  const DiskFiles& files_;
  CLineMessages& messages_;
  // Indexes into the listing.
  std::vector<int> folders_;  // extracted folders, for their times at the end
  int extracted_ = 0;
  uint64_t bytes_ = 0;
  bool failed_ = false;
  bool damaged_ = false;
};

// A file that fails does not stop the others; it is remembered in `failed_`, which outweighs
// damage in the exit status.
int CExtraction::Run(int root) {
  const std::vector<ImageFile>& files = files_.listing.Files();
  for (size_t i = 0; i < files.size(); ++i)
    if (Selected(files[i], line_)) ExtractOne(root, static_cast<int>(i));
  SetFolderTimes(root);
  messages_.Say(IDS_FILES_EXTRACTED,
                 FormatMessageId(IDS_FILES_EXTRACTED, {extracted_, std::to_string(bytes_), line_.targetDir}),
                 MsgIcon::Information);
  if (failed_) return EXIT_FAILED;
  return damaged_ ? EXIT_DONE_WITH_LOSSES : EXIT_DONE;
}

void CExtraction::ExtractOne(int root, int index) {
  const ImageFile& file = files_.listing.Files()[index];
  bool changed = false;
  const std::vector<std::string> names = files_.listing.SafePath(index, &changed);
  // An entry without a usable path is passed over with no message.
  if (names.empty()) return;
  const std::string shown = Shown(line_.targetDir, names);
  // Told for an entry whose own name changes, so files below a renamed folder do not repeat it.
  if (changed && SafeFileName(file.name) != file.name)
    messages_.Say(IDS_NAME_MADE_SAFE, FormatMessageId(IDS_NAME_MADE_SAFE, {file.path, shown}), MsgIcon::Information);
  CFd folder(OpenParentFolder(root, names));
  if (folder.Get() < 0) return Failed(IDS_EXTRACT_FAILED, shown, errno);
  if (file.directory) {
    CFd made(OpenFolderAt(folder.Get(), names.back()));
    if (made.Get() < 0) return Failed(IDS_EXTRACT_FAILED, shown, errno);
    folders_.push_back(index);
    return;
  }
  if (file.deleted)
    messages_.Say(IDS_DELETED_EXTRACTED, FormatMessageId(IDS_DELETED_EXTRACTED, {file.path}), MsgIcon::Information);
  int error = 0;
  const int written = WriteFileAt(folder.Get(), names.back(), files_.listing.ReadFile(file), file.modified, line_.replace, &error);
  if (written == WRITE_EXISTS) return Failed(IDS_FILE_EXISTS, shown, 0);
  if (written != WRITTEN) return Failed(IDS_EXTRACT_FAILED, shown, error);
  ++extracted_;
  bytes_ += file.size;
  // A damaged file stays on the disk and is counted as extracted; the damage shows in the message
  // and the exit status.
  if (!file.damage) return;
  damaged_ = true;
  messages_.Say(IDS_FILE_DAMAGED,
                 FormatMessageId(IDS_FILE_DAMAGED, {file.path, std::to_string(file.damagedBytes), std::to_string(file.size)}),
                 MsgIcon::Exclamation);
}

void CExtraction::Failed(int id, const std::string& shown, int error) {
  failed_ = true;
  messages_.Say(id, FormatMessageId(id, {shown, std::strerror(error)}), MsgIcon::Stop);
}

// A folder's time is set once its files are in it (each file changes it).
void CExtraction::SetFolderTimes(int root) {
  for (auto at = folders_.rbegin(); at != folders_.rend(); ++at) {
    bool changed = false;
    std::vector<std::string> names = files_.listing.SafePath(*at, &changed);
    // OpenParentFolder leaves out the last name, so the added "." makes it open the folder itself:
    // DOCS, OLD, "." ends in OLD.
    names.push_back(".");
    CFd folder(OpenParentFolder(root, names));
    const FatTime& modified = files_.listing.Files()[*at].modified;
    struct timespec times[2] = {LocalTime(modified), LocalTime(modified)};
    // A time that cannot be set is passed over and does not change the exit status.
    if (folder.Get() >= 0) futimens(folder.Get(), times);
  }
}

// Every named path must be on the disk before anything is written.
int CheckNamedPaths(const LinuxCommandLine& line, const DiskFiles& files, CLineMessages& messages) {
  for (const std::string& named : line.paths) {
    bool found = false;
    for (const ImageFile& file : files.listing.Files())
      found = found || (StartsWithFolder(file.path, DiskPath(named)) && (!file.deleted || line.deleted));
    if (found) continue;
    messages.Say(IDS_PATH_NOT_ON_DISK, FormatMessageId(IDS_PATH_NOT_ON_DISK, {named, line.imagePath}), MsgIcon::Stop);
    return -1;
  }
  return 0;
}

}  // namespace

// The image, its file system and the named paths are checked before the target folder is made, so
// a refusal up to there leaves nothing behind. From Run on, errors count as failures instead.
int ExtractCommand(const LinuxCommandLine& line, CommandContext&) {
  CLineMessages messages;
  DiskFiles files;
  if (LoadDiskFiles(line.imagePath, messages, &files) != 0) return EXIT_REFUSED;
  if (!files.fileSystem) {
    messages.Say(IDS_NO_FILE_SYSTEM, FormatMessageId(IDS_NO_FILE_SYSTEM, {line.imagePath, files.listing.NoFileSystemText()}),
                  MsgIcon::Stop);
    return EXIT_REFUSED;
  }
  if (CheckNamedPaths(line, files, messages) != 0) return EXIT_REFUSED;
  // Makes one level only: a missing parent folder is an error. An existing target is used as it
  // is.
  if (mkdir(line.targetDir.c_str(), 0777) != 0 && errno != EEXIST) {
    messages.Say(IDS_CREATE_FAILED_BECAUSE, FormatMessageId(IDS_CREATE_FAILED_BECAUSE, {line.targetDir, std::strerror(errno)}),
                  MsgIcon::Stop);
    return EXIT_REFUSED;
  }
  // The target itself may be a symbolic link to a folder, unlike the folders opened below it.
  CFd root(open(line.targetDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0) {
    messages.Say(IDS_OPEN_DEVICE_FAILED, FormatMessageId(IDS_OPEN_DEVICE_FAILED, {line.targetDir, std::strerror(errno)}),
                  MsgIcon::Stop);
    return EXIT_REFUSED;
  }
  // A listing that was cut short is a warning; what it does hold is still extracted.
  if (files.listing.Truncated())
    messages.Say(IDS_LISTING_TRUNCATED, FormatMessageId(IDS_LISTING_TRUNCATED, {line.imagePath, files.listing.Problem()}),
                  MsgIcon::Exclamation);
  CExtraction extraction(line, files, messages);
  return extraction.Run(root.Get());
}

}  // namespace dw
