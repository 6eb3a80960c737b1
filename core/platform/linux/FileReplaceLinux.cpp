// SPDX-License-Identifier: MIT
// The new image is an anonymous file (O_TMPFILE) in the target's folder,
// which the kernel removes by itself if the process dies, and which gets a
// name only when it is complete: linkat gives it a new name and fails if a
// file took that name meanwhile; a replacement is linked under a short
// temporary name and renamed over the old file. Where the file system has no
// anonymous files, the new file is created under a short temporary name
// (".diskwright-PID-N.tmp", whatever the target's length) and locked while it
// is written, so a later run can tell and remove the files of a process that
// died.
#include <acl/libacl.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "FileReplace.h"
#include "Messages.h"

namespace dw {

namespace {

constexpr char kTempPrefix[] = ".diskwright-";
constexpr char kTempSuffix[] = ".tmp";
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link at its end is followed
// (links inside the folder part are left to the kernel). 0 with *resolved;
// ENOENT when a link points nowhere; ELOOP for a chain of links.
int FollowLinks(const std::string& path, std::string* resolved) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      if (current != path) return ENOENT;  // a link to nothing
      *resolved = current;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      *resolved = current;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
    if (n < 0) return errno;
    target[n] = '\0';
    current = target[0] == '/' ? std::string(target) : FolderOf(current) + "/" + target;
  }
  return ELOOP;
}

void Refuse(MessageSink& sink, int id, const std::string& text) {
  sink.ShowMessage(id, text, MsgIcon::Stop, MsgButtons::Ok);
}

void RefuseBecause(MessageSink& sink, const std::string& name, int error) {
  Refuse(sink, IDS_CREATE_FAILED_BECAUSE, FormatMessageId(IDS_CREATE_FAILED_BECAUSE, {name, std::strerror(error)}));
}

// True when another process holds the file exclusively: a job that uses it
// as its virtual floppy.
bool HeldByDriveJob(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// Another user's file in a sticky folder (such as /tmp) can be renamed over
// only by its owner, the folder's owner or root.
bool ProtectedBySticky(const struct stat& file, const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || (st.st_mode & S_ISVTX) == 0) return false;
  const uid_t me = geteuid();
  return me != 0 && file.st_uid != me && st.st_uid != me;
}

bool SameFile(const struct stat& a, uint64_t device, uint64_t inode) {
  return static_cast<uint64_t>(a.st_dev) == device && static_cast<uint64_t>(a.st_ino) == inode;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return SameFile(a, static_cast<uint64_t>(b.st_dev), static_cast<uint64_t>(b.st_ino));
}

bool IsTempName(const char* name) {
  const size_t length = std::strlen(name);
  const size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
  return length > prefix + suffix && std::strncmp(name, kTempPrefix, prefix) == 0 &&
         std::strcmp(name + length - suffix, kTempSuffix) == 0;
}

// Removes the temporary files of runs that died in this folder: ours, and
// locked by nobody (a running job holds a lock on its own).
void RemoveStaleTemps(int folderFd) {
  const int listing = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return;
  }
  while (struct dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name)) continue;
    const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, static_cast<uint64_t>(opened.st_dev), static_cast<uint64_t>(opened.st_ino)))
      unlinkat(folderFd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

std::string TempName(int n) { return kTempPrefix + std::to_string(getpid()) + "-" + std::to_string(n) + kTempSuffix; }

// A new file under a temporary name of its own, locked; its fd, or -1 with errno.
int CreateNamedTemp(int folderFd, std::string* name) {
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = TempName(n);
    const int fd = openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A run cleaning up could have taken it between the two calls: then
    // the name no longer leads to this file.
    struct stat opened, named;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 &&
        fstatat(folderFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, static_cast<uint64_t>(opened.st_dev), static_cast<uint64_t>(opened.st_ino))) {
      *name = candidate;
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Gives the anonymous file open as `fd` the name `name` in the folder; fails
// with EEXIST when the name is taken.
int LinkAnonymous(int fd, int folderFd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // Without /proc: the direct form, which needs privilege.
  return linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH);
}

}  // namespace

int CheckNewFileTarget(const std::string& target, MessageSink& sink, NewFileRole role) {
  const bool map = role == NewFileRole::Map;
  std::string resolved;
  const int followed = FollowLinks(target, &resolved);
  if (followed == ENOENT) {
    Refuse(sink, IDS_DANGLING_LINK, FormatMessageId(IDS_DANGLING_LINK, {target}));
    return -1;
  }
  if (followed != 0) {
    RefuseBecause(sink, target, followed);
    return -1;
  }
  const std::string folder = FolderOf(resolved);
  struct stat st;
  if (lstat(resolved.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      RefuseBecause(sink, target, EISDIR);
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      const int id = map ? IDS_MAP_NOT_A_FILE : IDS_NOT_A_FILE;
      Refuse(sink, id, FormatMessageId(id, {target}));
      return -1;
    }
    if (st.st_nlink > 1) {
      const int id = map ? IDS_MAP_HARD_LINKED : IDS_HARD_LINKED;
      Refuse(sink, id, FormatMessageId(id, {target}));
      return -1;
    }
    if (ProtectedBySticky(st, folder)) {
      Refuse(sink, IDS_OTHER_USERS_FILE, FormatMessageId(IDS_OTHER_USERS_FILE, {target}));
      return -1;
    }
    if (HeldByDriveJob(resolved)) {
      Refuse(sink, IDS_IMAGE_BUSY, FormatMessageId(IDS_IMAGE_BUSY, {target}));
      return -1;
    }
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    RefuseBecause(sink, target, errno);
    return -1;
  }
  return 0;
}

int NewImageFile::Create(const std::string& target, MessageSink& sink, NewFileRole role) {
  Abandon();
  if (CheckNewFileTarget(target, sink, role) != 0) return -1;
  shownName_ = target;
  if (FollowLinks(target, &target_) != 0) target_ = target;
  // The file there now, held open (a path descriptor needs no right to read
  // it) while it is there: its inode is not freed while the job runs.
  struct stat st;
  replacing_ = lstat(target_.c_str(), &st) == 0;
  if (replacing_) {
    replacedFd_ = open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat held;
    if (replacedFd_ < 0 || fstat(replacedFd_, &held) != 0 || !SameFile(held, st)) {
      const int error = replacedFd_ < 0 ? errno : EAGAIN;
      Abandon();
      RefuseBecause(sink, shownName_, error);
      return -1;
    }
  }

  folderFd_ = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    RefuseBecause(sink, shownName_, errno);
    return -1;
  }
  RemoveStaleTemps(folderFd_);
  int fd = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    std::string name;
    fd = CreateNamedTemp(folderFd_, &name);
    if (fd >= 0) tempPath_ = name;
  }
  if (fd >= 0) stream_ = fdopen(fd, "wb");
  if (!stream_) {
    const int error = errno;
    if (fd >= 0) close(fd);
    Abandon();
    RefuseBecause(sink, shownName_, error);
    return -1;
  }
  return 0;
}

// The replaced file's permission bits, owner and group where this process
// may set them (root, or a group it belongs to), and its access ACL.
int NewImageFile::CarryOverAttributes() {
  struct stat st;
  if (fstat(replacedFd_, &st) != 0) return -1;
  const int fd = fileno(stream_);
  const bool ownerKept = fchown(fd, st.st_uid, st.st_gid) == 0;
  if (!ownerKept) fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  // Set-id bits only go with the owner they were given for.
  const mode_t bits = ownerKept ? (st.st_mode & 07777) : (st.st_mode & 01777);
  if (fchmod(fd, bits) != 0) return -1;
  if (acl_extended_file(target_.c_str()) != 1) return 0;
  acl_t acl = acl_get_file(target_.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return -1;
  const int set = acl_set_fd(fd, acl);
  acl_free(acl);
  return set;
}

// Takes the place of the file that was there when this one was created.
int NewImageFile::Replace(MessageSink& sink) {
  const std::string name = NameOf(target_);
  if (tempPath_.empty()) {
    std::string temp;
    for (int n = 0; n < 1000 && temp.empty(); ++n) {
      if (LinkAnonymous(fileno(stream_), folderFd_, TempName(n)) == 0) temp = TempName(n);
      else if (errno != EEXIST) break;
    }
    if (temp.empty()) {
      const int error = errno;
      Abandon();
      RefuseBecause(sink, shownName_, error);
      return -1;
    }
    tempPath_ = temp;
  }
  if (renameat(folderFd_, tempPath_.c_str(), folderFd_, name.c_str()) != 0) {
    const int error = errno;
    Abandon();
    RefuseBecause(sink, shownName_, error);
    return -1;
  }
  tempPath_.clear();
  return 0;
}

// Gives the file the target's name, which was free when it was created. If
// another program took the name meanwhile, the user decides.
int NewImageFile::LinkNew(MessageSink& sink) {
  const std::string name = NameOf(target_);
  int linked;
  if (tempPath_.empty()) {
    linked = LinkAnonymous(fileno(stream_), folderFd_, name);
  } else {
    linked = renameat2(folderFd_, tempPath_.c_str(), folderFd_, name.c_str(), RENAME_NOREPLACE);
    if (linked != 0 && errno == EINVAL) {
      // A file system without the exclusive rename: a hard link is as exclusive.
      linked = linkat(folderFd_, tempPath_.c_str(), folderFd_, name.c_str(), 0);
      if (linked == 0) unlinkat(folderFd_, tempPath_.c_str(), 0);
    }
    if (linked == 0) tempPath_.clear();
  }
  if (linked == 0) return 0;
  const int error = errno;
  if (error != EEXIST) {
    Abandon();
    RefuseBecause(sink, shownName_, error);
    return -1;
  }
  if (sink.ShowMessage(IDS_NAME_APPEARED, FormatMessageId(IDS_NAME_APPEARED, {shownName_}), MsgIcon::Question,
                       MsgButtons::YesNo, MsgKind::NameAppeared) != MsgAnswer::Yes) {
    Abandon();
    return -1;
  }
  return Replace(sink);
}

// An anonymous file stays open until it has its name (closing it would
// remove it); a named one is closed first, so a close that fails (the last
// flush of NFS or FUSE) keeps it from ever taking the target's place.
int NewImageFile::Commit(MessageSink& sink) {
  if (!stream_) return -1;
  if (std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0) return FailWrite(sink);
  if (replacing_) {
    struct stat st, held;
    // The name still leads to the file held since Create (whose inode number
    // no other file can have meanwhile), and to a regular file.
    const bool unchanged = lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                           fstat(replacedFd_, &held) == 0 && SameFile(st, held);
    if (!unchanged && sink.ShowMessage(IDS_NAME_APPEARED, FormatMessageId(IDS_NAME_APPEARED, {shownName_}),
                                       MsgIcon::Question, MsgButtons::YesNo,
                                       MsgKind::NameAppeared) != MsgAnswer::Yes) {
      Abandon();
      return -1;
    }
    if (unchanged) CarryOverAttributes();
  }
  if (!tempPath_.empty()) {
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) return FailWrite(sink);
  }
  if ((replacing_ ? Replace(sink) : LinkNew(sink)) != 0) return -1;
  // The name is in place; the folder's entry must reach the disk too.
  const bool synced = fsync(folderFd_) == 0;
  const bool closed = !stream_ || std::fclose(stream_) == 0;
  stream_ = nullptr;
  close(folderFd_);
  folderFd_ = -1;
  if (replacedFd_ >= 0) close(replacedFd_);
  replacedFd_ = -1;
  if (synced && closed) return 0;
  Refuse(sink, IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  return -1;
}

int NewImageFile::FailWrite(MessageSink& sink) {
  Abandon();
  Refuse(sink, IDS_WRITE_IMAGE_FAILED, MessageText(IDS_WRITE_IMAGE_FAILED));
  return -1;
}

int NewImageFile::CutTo(uint64_t size) {
  if (!stream_) return -1;
  __fpurge(stream_);  // what a failed flush left in the buffer is dropped
  if (ftruncate(fileno(stream_), static_cast<off_t>(size)) != 0) return -1;
  clearerr(stream_);
  return std::fseek(stream_, static_cast<long>(size), SEEK_SET) == 0 ? 0 : -1;
}

void NewImageFile::Abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!tempPath_.empty() && folderFd_ >= 0) unlinkat(folderFd_, tempPath_.c_str(), 0);
  tempPath_.clear();
  if (folderFd_ >= 0) close(folderFd_);
  folderFd_ = -1;
  if (replacedFd_ >= 0) close(replacedFd_);
  replacedFd_ = -1;
}

}  // namespace dw
