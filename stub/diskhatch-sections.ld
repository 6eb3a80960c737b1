/* Added to the linker's own script for diskhatch: the call-frame tables that
   the toolchain's start-up and library objects bring (.eh_frame) are dropped.
   diskhatch is built without exceptions and links no unwinder, and the
   objects that would register those tables (crtbegin.o, crtend.o) are not
   linked, so nothing reads or names them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.eh_frame.*) }
}
INSERT BEFORE .text;
