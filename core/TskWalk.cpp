// SPDX-License-Identifier: MIT
#include "TskWalk.h"

#include <tsk/libtsk.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The sector area as libtsk's external image: its TSK_IMG_INFO first, as
// the interface asks; the reserve leaves room for the larger structure that
// later libtsk versions keep in the caller's allocation.
struct MemoryImage {
  TSK_IMG_INFO info;
  unsigned char reserve[4096];
  const unsigned char* bytes;
  uint64_t size;
};

ssize_t ReadMemory(TSK_IMG_INFO* img, TSK_OFF_T offset, char* buffer, size_t length) {
  const MemoryImage* image = reinterpret_cast<const MemoryImage*>(img);
  if (offset < 0 || static_cast<uint64_t>(offset) >= image->size) return 0;
  const uint64_t count = std::min<uint64_t>(length, image->size - static_cast<uint64_t>(offset));
  std::memcpy(buffer, image->bytes + offset, count);
  return static_cast<ssize_t>(count);
}

// The image's memory belongs to the caller; nothing to release here.
void CloseMemory(TSK_IMG_INFO*) {}

void StatMemory(TSK_IMG_INFO*, FILE* out) { std::fputs("Image Type: memory\n", out); }

unsigned FatBits(TSK_FS_TYPE_ENUM type) {
  switch (type) {
    case TSK_FS_TYPE_FAT12: return 12;
    case TSK_FS_TYPE_FAT16: return 16;
    case TSK_FS_TYPE_FAT32: return 32;
    default: return 0;  // exFAT: no floppy's file system
  }
}

void Problem(DwTskResult* result, const char* fallback) {
  const char* text = tsk_error_get();
  std::snprintf(result->problem, sizeof result->problem, "%s", text && *text ? text : fallback);
}

struct Walk {
  DwTskVisit visit;
  void* context;
  uint64_t areaSize;
  uint64_t blockSize;
  bool stopped = false;
};

// The entry as the listing takes it: its runs within the area and within
// its size (a folder's: within the area).
TSK_WALK_RET_ENUM Visit(TSK_FS_FILE* file, const char* path, void* context) {
  Walk* walk = static_cast<Walk*>(context);
  const TSK_FS_NAME* name = file->name;
  if (!name || !name->name) return TSK_WALK_CONT;
  if (name->type == TSK_FS_NAME_TYPE_VIRT || name->type == TSK_FS_NAME_TYPE_VIRT_DIR) return TSK_WALK_CONT;
  const TSK_FS_META* meta = file->meta;
  if (meta && (meta->type == TSK_FS_META_TYPE_VIRT || meta->type == TSK_FS_META_TYPE_VIRT_DIR)) return TSK_WALK_CONT;
  DwTskEntry entry = {};
  entry.name = name->name;
  entry.parentPath = path ? path : "";
  entry.inode = name->meta_addr;
  entry.deleted = (name->flags & TSK_FS_NAME_FLAG_UNALLOC) != 0;
  entry.directory = TSK_FS_IS_DIR_NAME(name->type) || (meta && TSK_FS_IS_DIR_META(meta->type));
  // A folder's own "." and ".." (libtsk enters no folder of such a name); a
  // file of a hostile disk named ".." is listed.
  if (TSK_FS_ISDOT(name->name) && entry.directory) return TSK_WALK_CONT;
  entry.size = meta && meta->size > 0 ? static_cast<uint64_t>(meta->size) : 0;
  std::vector<DwTskRun> runs;
  const TSK_FS_ATTR* attribute = tsk_fs_file_attr_get(file);
  const uint64_t limit = entry.directory ? walk->areaSize : entry.size;
  if (attribute && (attribute->flags & TSK_FS_ATTR_NONRES)) {
    for (const TSK_FS_ATTR_RUN* run = attribute->nrd.run; run; run = run->next) {
      if (run->flags & (TSK_FS_ATTR_RUN_FLAG_FILLER | TSK_FS_ATTR_RUN_FLAG_SPARSE)) continue;
      DwTskRun piece{run->offset * walk->blockSize, run->addr * walk->blockSize, run->len * walk->blockSize};
      if (piece.fileOffset >= limit || piece.imageOffset >= walk->areaSize) continue;
      piece.length = std::min({piece.length, limit - piece.fileOffset, walk->areaSize - piece.imageOffset});
      runs.push_back(piece);  // libtsk joins the clusters that follow each other
    }
  }
  tsk_error_reset();
  entry.runs = runs.data();
  entry.runCount = runs.size();
  if (walk->visit(&entry, walk->context) == 0) return TSK_WALK_CONT;
  walk->stopped = true;
  return TSK_WALK_STOP;
}

}  // namespace

extern "C" int DwTskWalkFat(const unsigned char* area, uint64_t size, DwTskVisit visit, void* context,
                            DwTskResult* result) {
  std::memset(result, 0, sizeof *result);
  // calloc'ed: libtsk expects its cache zeroed.
  MemoryImage* image = static_cast<MemoryImage*>(std::calloc(1, sizeof(MemoryImage)));
  if (!image) return -1;
  image->bytes = area;
  image->size = size;
  tsk_error_reset();
  TSK_IMG_INFO* img =
      tsk_img_open_external(image, static_cast<TSK_OFF_T>(size), 512, ReadMemory, CloseMemory, StatMemory);
  TSK_FS_INFO* fs = img ? tsk_fs_open_img(img, 0, TSK_FS_TYPE_FAT_DETECT) : nullptr;
  if (fs && FatBits(fs->ftype) != 0) {
    result->opened = 1;
    result->fatBits = FatBits(fs->ftype);
    std::snprintf(result->type, sizeof result->type, "%s", tsk_fs_type_toname(fs->ftype));
    for (char* c = result->type; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    Walk walk{visit, context, size, fs->block_size};
    const int flags = TSK_FS_DIR_WALK_FLAG_ALLOC | TSK_FS_DIR_WALK_FLAG_UNALLOC | TSK_FS_DIR_WALK_FLAG_RECURSE |
                      TSK_FS_DIR_WALK_FLAG_NOORPHAN;
    const uint8_t failed = tsk_fs_dir_walk(fs, fs->root_inum, static_cast<TSK_FS_DIR_WALK_FLAG_ENUM>(flags), Visit, &walk);
    result->complete = !failed && !walk.stopped;
    if (failed) Problem(result, "the directory tree could not be read");
  } else {
    Problem(result, "");
  }
  tsk_error_reset();
  if (fs) tsk_fs_close(fs);
  if (img) tsk_img_close(img);
  std::free(image);
  return 0;
}

extern "C" const char* DwTskVersion(void) { return tsk_version_get_str(); }
