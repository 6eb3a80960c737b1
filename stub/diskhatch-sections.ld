/* Added to the linker's own script for diskhatch: the call-frame tables that
   the toolchain's start-up and library objects bring (.eh_frame) are dropped.
   diskhatch is built without exceptions and links no unwinder, and the
   object that would register those tables (crtbegin.o) is not linked, so
   nothing reads or names them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.eh_frame.*) }
}
INSERT BEFORE .text;

/* stub/SmallRuntime.cpp leaves out the run time's pseudo relocator: there
   must be no pseudo relocations. */
ASSERT(__rt_psrelocs_size == 0, "diskhatch has pseudo relocations: link the run time's relocator again")

/* Nor is the run time's static thread-local storage support linked: no object
   may bring static thread-local data. */
ASSERT(SIZEOF(.tls) == 0, "diskhatch has static thread-local data: link the run time's TLS support again")
