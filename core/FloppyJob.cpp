// SPDX-License-Identifier: MIT
#include "Jobs.h"

namespace dw {

// Maps a job kind to the class that does it and returns what its Run gives; `kind` is not handed
// on, so Read and Resume, like Write and Verify, can differ only through the other arguments.
JobOutcome RunFloppyJob(JobKind kind, JobEnvironment& environment, JobEvents& events, const JobDescription& job) {
  switch (kind) {
    case JobKind::Read:
    case JobKind::Resume: {
      CReadFloppyJob read(environment, events, job);
      return read.Run();
    }
    case JobKind::Write:
    case JobKind::Verify: {
      CWriteFloppyJob write(environment, events, job);
      return write.Run();
    }
    case JobKind::Compare: {
      CCompareFloppyJob compare(environment, events, job);
      return compare.Run();
    }
  }
  return JobOutcome::Failed;
}

}  // namespace dw
