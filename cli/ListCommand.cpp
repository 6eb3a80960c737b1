// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "ControlCharacters.h"
#include "ExitStatus.h"
#include "DiskFiles.h"
#include "JsonText.h"
#include "LineMessages.h"
#include "Messages.h"
#include "ProgramVersion.h"
#include "Sha256.h"
#include "StandardStreams.h"

namespace dw {

namespace {

// "rhsda": read-only, hidden, system, directory, archive; "-" where unset.
std::string AttributeText(unsigned attributes) {
  // The index into this string is the bit number, so the '-' at index 3 holds the place of the
  // skipped bit; without it 'd' and 'a' would be read one place off. The result has five
  // characters: 0x21 sets bits 0 and 5 and gives "r---a".
  const char letters[] = "rhs-da";
  std::string text;
  for (unsigned bit = 0; bit < 6; ++bit) {
    if (bit == 3) continue;  // the volume label bit: never a file's
    text += (attributes & (1u << bit)) ? letters[bit] : '-';
  }
  return text;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned;
// "/DOCS/A.TXT" gives "A.TXT".
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The flags can be combined, so each is tested by itself and one file can get several names, in
// this fixed order; 0 gives an empty list.
std::vector<std::string> DamageNames(unsigned damage) {
  std::vector<std::string> names;
  if (damage & DAMAGE_DATA) names.push_back("data");
  if (damage & DAMAGE_FAT) names.push_back("fat");
  if (damage & DAMAGE_ENTRY) names.push_back("entry");
  if (damage & DAMAGE_MISSING) names.push_back("chain");
  return names;
}

// The end of the range is inclusive, hence the - 1: 9 sectors from sector 1 give "1-9", a single
// one gives just "1".
std::string SectorRange(const DamagedStructure& s) {
  return s.sectors == 1 ? std::to_string(s.firstSector)
                        : std::to_string(s.firstSector) + "-" + std::to_string(s.firstSector + s.sectors - 1);
}

// ---- text ----------------------------------------------------------------------

std::string TextListing(const DiskFiles& files, bool terminal) {
  std::string text = "DATE       TIME           SIZE  CLUSTER ATTR  NAME\n";
  uint64_t bytes = 0;
  size_t count = 0;
  for (const ImageFile& file : files.listing.Files()) {
    const std::string time = FatTimeText(file.modified);
    char columns[96];
    // Only the short columns go through the fixed buffer, where snprintf cuts at its size; the
    // path, whose length is not bounded here, is appended as a string afterwards.
    std::snprintf(columns, sizeof columns, "%-19s %10s %8u %s ", time.empty() ? "-" : time.c_str(),
                  file.directory ? "<DIR>" : std::to_string(file.size).c_str(), file.firstCluster,
                  AttributeText(file.attributes).c_str());
    std::string line = columns + file.path;
    // The short name is added only where it tells something new, that is, where it differs from
    // the last part of the path.
    if (!file.shortName.empty() && file.shortName != BaseName(file.path)) line += "  (" + file.shortName + ")";
    if (file.deleted) line += "  [deleted]";
    if (file.damage) line += "  [damaged: " + std::to_string(file.damagedBytes) + " bytes]";
    // The line is escaped before its newline is added, or the newline would be escaped too. In a
    // pipe or a file the names keep their own bytes.
    text += (terminal ? EscapeControlCharacters(line) : line) + "\n";
    // Deleted files and directories are listed but not totalled. A damaged file counts with its
    // full size.
    if (!file.deleted && !file.directory) {
      bytes += file.size;
      ++count;
    }
  }
  text += std::to_string(count) + " files, " + std::to_string(bytes) + " bytes (" + files.listing.TypeName() + ")\n";
  return text;
}

// ---- JSON ----------------------------------------------------------------------

CJsonObject JsonFile(const ImageFile& file) {
  CJsonObject entry;
  entry.String("path", file.path).String("short_name", file.shortName);
  entry.Bool("directory", file.directory).Number("size", static_cast<long long>(file.size));
  entry.StringOrNull("modified", FatTimeText(file.modified, 'T'));
  entry.StringOrNull("created", FatTimeText(file.created, 'T'));
  const std::string accessed = FatTimeText(file.accessed);
  // FAT keeps a date but no time of day for the last access, so only the first ten characters, the
  // date, are kept. An empty text stays empty, as substr from 0 is valid at any length.
  entry.StringOrNull("accessed", accessed.substr(0, 10));
  entry.String("attributes", AttributeText(file.attributes)).Number("first_cluster", file.firstCluster);
  entry.Bool("deleted", file.deleted).Bool("damaged", file.damage != 0);
  entry.Number("damaged_bytes", static_cast<long long>(file.damagedBytes)).Strings("damage", DamageNames(file.damage));
  return entry;
}

std::string JsonListing(const std::string& imagePath, const DiskFiles& files) {
  CJsonObject listing;
  listing.String("image", imagePath);
  // A script has to look at file_system first: when it is null the object has "found" and an empty
  // "files", but no "map", "truncated" or "damaged_structures".
  if (!files.fileSystem) {
    listing.Null("file_system").String("found", files.listing.NoFileSystemText());
    return listing.Objects("files", {}).Text() + "\n";
  }
  listing.String("file_system", files.listing.TypeName()).Bool("map", files.mapped);
  listing.Bool("truncated", files.listing.Truncated());
  std::vector<CJsonObject> structures;
  for (const DamagedStructure& s : files.listing.DamagedStructures()) {
    CJsonObject entry;
    entry.String("structure", s.what).Number("first_sector", s.firstSector).Number("sectors", s.sectors);
    structures.push_back(entry.Bool("restored", s.restored));
  }
  listing.Objects("damaged_structures", structures);
  std::vector<CJsonObject> entries;
  for (const ImageFile& file : files.listing.Files()) entries.push_back(JsonFile(file));
  return listing.Objects("files", entries).Text() + "\n";
}

// ---- DFXML ---------------------------------------------------------------------

// XML text: markup characters as entities, controls (which XML 1.0 cannot
// carry) as visible escapes.
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and taken for
    // controls. As unsigned values they pass unchanged, so UTF-8 sequences stay whole.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '\'') out += "&apos;";
    else if (c == '"') out += "&quot;";
    else if (u < 0x20 || u == 0x7F) out += EscapeControlCharacters(std::string(1, c));
    else out += c;
  }
  return out;
}

std::string DfxmlTime(const char* element, const FatTime& time, int precision) {
  const std::string text = FatTimeText(time, 'T');
  // A time without a text leaves its element out altogether, rather than writing an empty one.
  if (text.empty()) return std::string();
  return "      <" + std::string(element) + " prec=\"" + std::to_string(precision) + "\">" + text + "</" + element + ">\n";
}

std::string DfxmlFile(const DiskFiles& files, const ImageFile& file) {
  std::string x = "    <fileobject>\n";
  // Drops the leading slash, so names are relative to the volume's root. The path must not be
  // empty: substr(1) would throw.
  x += "      <filename>" + XmlText(file.path.substr(1)) + "</filename>\n";
  x += std::string("      <name_type>") + (file.directory ? "d" : "r") + "</name_type>\n";
  x += "      <filesize>" + std::to_string(file.size) + "</filesize>\n";
  x += file.deleted ? "      <unalloc>1</unalloc>\n" : "      <alloc>1</alloc>\n";
  x += "      <inode>" + std::to_string(file.inode) + "</inode>\n";
  x += DfxmlTime("mtime", file.modified, 2);
  // The last argument is the precision in seconds: FAT stores the modification time in steps of 2
  // seconds and the access as a day, 24 * 60 * 60 = 86400.
  x += DfxmlTime("atime", file.accessed, 86400);
  x += DfxmlTime("crtime", file.created, 2);
  if (!file.runs.empty()) {
    x += "      <byte_runs>\n";
    // Both offsets are the same number because the volume is written with offset 0, the start of
    // the image.
    for (const ByteRun& run : file.runs)
      x += "       <byte_run file_offset='" + std::to_string(run.fileOffset) + "' fs_offset='" +
           std::to_string(run.imageOffset) + "' img_offset='" + std::to_string(run.imageOffset) + "' len='" +
           std::to_string(run.length) + "'/>\n";
    x += "      </byte_runs>\n";
  }
  if (!file.directory) {
    // The whole content is read into memory for its hash, for deleted files too. This makes DFXML
    // the one format here that reads file contents while it builds its text.
    const std::vector<unsigned char> bytes = files.listing.ReadFile(file);
    x += "      <hashdigest type='sha256'>" + Sha256Hex(bytes.data(), bytes.size()) + "</hashdigest>\n";
  }
  return x + "    </fileobject>\n";
}

std::string DfxmlListing(const std::string& imagePath, const DiskFiles& files) {
  std::string x =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<dfxml xmlns='http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML'\n"
      "  xmlns:dc='http://purl.org/dc/elements/1.1/' version='1.0'>\n"
      "  <metadata>\n    <dc:type>Disk Image</dc:type>\n  </metadata>\n"
      "  <creator version='1.0'>\n    <program>diskwright</program>\n    <version>" +
      std::string(kProgramVersion) +
      "</version>\n    <build_environment>\n      <library name=\"libtsk\" version=\"" + CFileSystemListing::LibraryVersion() +
      "\"/>\n    </build_environment>\n  </creator>\n"
      "  <source>\n    <image_filename>" + XmlText(imagePath) + "</image_filename>\n  </source>\n";
  // Without a file system the volume element is left out, but the header and the closing tag are
  // still written, so the document stays well formed.
  if (files.fileSystem) {
    // The block count is in sectors of 512 bytes: an area of 1474560 bytes gives 2880.
    x += "  <volume offset='0'>\n    <sector_size>512</sector_size>\n    <ftype_str>" +
         XmlText(files.listing.TypeName()) + "</ftype_str>\n    <block_count>" +
         std::to_string(files.area.size() / 512) + "</block_count>\n";
    for (const ImageFile& file : files.listing.Files()) x += DfxmlFile(files, file);
    x += "  </volume>\n";
  }
  return x + "</dfxml>\n";
}

void ShowDamage(const std::string& imagePath, const DiskFiles& files, CLineMessages& messages) {
  if (files.listing.Truncated())
    messages.Say(IDS_LISTING_TRUNCATED, FormatMessageId(IDS_LISTING_TRUNCATED, {imagePath, files.listing.Problem()}),
                  MsgIcon::Exclamation);
  for (const DamagedStructure& s : files.listing.DamagedStructures()) {
    // One id picks both the message and its text, so the two cannot disagree about whether the
    // structure was restored.
    const int id = s.restored ? IDS_FAT_RESTORED : IDS_STRUCTURE_UNREADABLE;
    messages.Say(id, FormatMessageId(id, {s.what, SectorRange(s)}), MsgIcon::Exclamation);
  }
}

}  // namespace

int ListCommand(const LinuxCommandLine& line, CommandContext&) {
  CLineMessages messages;
  DiskFiles files;
  // The loader gets the messages to report with; on failure the command ends before anything is
  // written as a result.
  if (LoadDiskFiles(line.imagePath, messages, &files) != 0) return EXIT_REFUSED;
  std::string text;
  // DFXML is tested first, so it wins if both formats are set. These two formats also come before
  // the file system check, because their documents can express its absence themselves.
  if (line.dfxml) {
    text = DfxmlListing(line.imagePath, files);
  } else if (line.json) {
    text = JsonListing(line.imagePath, files);
  } else if (!files.fileSystem) {
    // Here text stays empty and the message is the answer. The run still ends with EXIT_DONE: an
    // image without a file system is a result, not a failure.
    messages.Say(IDS_NO_FILE_SYSTEM, FormatMessageId(IDS_NO_FILE_SYSTEM, {line.imagePath, files.listing.NoFileSystemText()}),
                  MsgIcon::Information);
  } else {
    text = TextListing(files, isatty(STDOUT_FILENO) != 0);
  }
  // Damage is reported whatever the format, and apart from the result text, so JSON and DFXML
  // output stays parseable.
  if (files.fileSystem) ShowDamage(line.imagePath, files, messages);
  WriteResult(text);
  return EXIT_DONE;
}

}  // namespace dw
