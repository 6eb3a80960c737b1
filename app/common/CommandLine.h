// SPDX-License-Identifier: MIT
// The command-line grammar of diskwright, shared by the Windows program and
// its Linux front end: switches compared without regard to case, each a whole
// argument; element 0 is the program's own path.
#pragma once

#include <string>
#include <vector>

#include "Settings.h"

namespace dw {

enum class JobSwitch { None, Read, Write, Batch };

struct CommandLineJob {
  JobSwitch kind = JobSwitch::None;
  std::string imagePath;   // /r, /w: the image; /batch: the list
  std::string intoFolder;  // /batch: the folder after /into, empty when none is given
  std::string form = "img";  // /batch: the images' form, the extension after /form (img, imz or exe)
};

// True when `arg` equals `name` ignoring case ("/R" is "/r").
bool IsSwitch(const std::string& arg, const char* name);

// The settings of a command-line run before its switches apply: drive A:,
// no suppression, no sound, no emergency mode; the rest (compatible images,
// verify after writing) as stored.
void ResetForCommandLine(Settings& settings);

// Applies the switches in argument order until the first argument that is no
// switch (or a switch that takes a value without one). "/into" and "/form"
// take their value and set nothing here (FindCommandLineJob reads them). 0
// when a "/w" or "/r" with a file or a "/batch" with a list was met, -1 when
// the command line names no job (the caller shows the Commandline Help).
int ParseSwitches(const std::vector<std::string>& args, Settings& settings, std::string* description);

// The first "/w", "/r" or "/batch" (any case) that is not the last argument,
// looking at every argument from index 1 on, descriptions and file names
// included; for "/batch" also the value of the first "/into" and "/form".
CommandLineJob FindCommandLineJob(const std::vector<std::string>& args);

// The Commandline Help texts, in the order the dialog shows them.
const std::vector<std::string>& CommandLineHelpLines();

}  // namespace dw
