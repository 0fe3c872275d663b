// The signals of a program started from a child of fork(): it gets them as a freshly started
// program would, not as the parent set them (a service blocks its stop signals for sigwait
// and ignores SIGPIPE, which a hook would otherwise inherit through exec).
#ifndef ATSMS_PROGRAMS_CHILD_SIGNALS_H
#define ATSMS_PROGRAMS_CHILD_SIGNALS_H

namespace atsms::programs {

// In the child, right before exec: an empty signal mask and the default disposition of every
// signal. Only async-signal-safe calls, so it may run in the child of a process with threads.
// Does nothing on Windows.
void ResetSignalsForExec();

}  // namespace atsms::programs

#endif
