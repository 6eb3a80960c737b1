// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "TextCase.h"

namespace dw {

// Turns the argument list into settings and a job in two separate passes. ResetForCommandLine sets
// the starting values and must run before ParseSwitches, whose switches only turn things on and
// would be undone by a later reset. ParseSwitches tells whether a job is named; FindCommandLineJob
// scans the list again to fetch that job and its values.
bool IsSwitch(const std::string& arg, const char* name) { return EqualsNoCase(arg, name); }

void ResetForCommandLine(Settings& settings) {
  settings.FDLetter = "A:";
  settings.Suppress = 0;
  settings.Sound = 0;
  settings.Emergency = 0;
}

// Example: for "/b /w x.img /v" after the program's path, i = 1 selects B:, i = 2 notes the job
// and steps over x.img, i = 4 turns verify on, and the result is 0. A "/w" at the very end has no
// value, so it ends the loop and the result is -1.
int ParseSwitches(const std::vector<std::string>& args, Settings& settings, std::string* description) {
  bool jobNamed = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasNext = i + 1 < args.size();
    if (IsSwitch(arg, "/b")) {
      settings.FDLetter = "B:";
    } else if (IsSwitch(arg, "/f")) {
      settings.Suppress = 1;
    } else if (IsSwitch(arg, "/s")) {
      settings.Sound = 1;
    } else if (IsSwitch(arg, "/c")) {
      settings.Compatible = 1;
    } else if (IsSwitch(arg, "/e")) {
      settings.Emergency = 1;
    } else if (IsSwitch(arg, "/v")) {
      settings.Verify = 1;
    } else if (IsSwitch(arg, "/d") && hasNext) {
      *description = args[++i];
    } else if ((IsSwitch(arg, "/w") || IsSwitch(arg, "/r") || IsSwitch(arg, "/batch")) && hasNext) {
      // Stepping over the value keeps a file named like a switch, such as "/f", from being applied
      // as one.
      ++i;  // the file name; RunCommandLine takes it
      jobNamed = true;
    } else if ((IsSwitch(arg, "/into") || IsSwitch(arg, "/form")) && hasNext) {
      ++i;  // a batch's folder or form; RunCommandLine takes it
    } else {
      break;  // arguments after one that is no switch are not applied
    }
  }
  // A job met before the loop stopped still counts, even when later arguments were not applied.
  return jobNamed ? 0 : -1;
}

namespace {

// The argument after the first `name` that is not the last argument, or `fallback`.
std::string ValueOf(const std::vector<std::string>& args, const char* name, const std::string& fallback) {
  // Writing the bound as i + 1 keeps args[i + 1] in range and also holds for an empty list, where
  // size() - 1 would wrap around.
  for (size_t i = 1; i + 1 < args.size(); ++i)
    if (IsSwitch(args[i], name)) return args[i + 1];
  return fallback;
}

}  // namespace

CommandLineJob FindCommandLineJob(const std::vector<std::string>& args) {
  CommandLineJob job;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (IsSwitch(args[i], "/w")) {
      job.kind = JobSwitch::Write;
    } else if (IsSwitch(args[i], "/r")) {
      job.kind = JobSwitch::Read;
    } else if (IsSwitch(args[i], "/batch")) {
      job.kind = JobSwitch::Batch;
      job.intoFolder = ValueOf(args, "/into", std::string());
      // The fallback is the form the job already has, so "/batch list.txt" alone keeps "img",
      // while an added "/form imz" gives "imz".
      job.form = ValueOf(args, "/form", job.form);
    } else {
      continue;
    }
    // Shared by the three kinds: the argument after the switch is the image, or the list of a
    // batch. Returning here makes the first match win.
    job.imagePath = args[i + 1];
    return job;
  }
  // Reached when no job switch has an argument after it; kind is still None.
  return job;
}

const std::vector<std::string>& CommandLineHelpLines() {
  // Built once, at the first call, and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const std::vector<std::string> lines = {
      "<program> /w | /r <imagefile> [switches]",
      "/w <imagefile>\t\tWrite floppy from imagefile",
      "/r <imagefile>\t\tRead floppy and save to imagefile",
      "/d <description>\t\tAdd description to imagefile",
      "/b\t\t\tUse B: floppy drive instead of A:",
      "/f\t\t\tForce read/write without dialogs",
      "/s\t\t\tPlay sound when operation is done",
      "/e\t\t\tEmergency read mode",
      "/c\t\t\tCreate compatible IMG files",
      "/v\t\t\tVerify the floppy disk after writing",
      "/batch <list>\t\tRead every disk of list into a folder",
      "/into <folder>\t\tThe folder of a batch's images",
      "/form img|imz|exe\tThe kind of a batch's images",
      "The imagefile will be saved compressed if it has IMZ as an extension, uncompressed if it has IMG and as a "
      "self-extracting imagefile if it has EXE as extension. The  \"/b\" switch can also be used when executing "
      "self-extracting imagefiles.",
  };
  return lines;
}

}  // namespace dw
