// Symbol export for the atsms library: only CGSMModem and the C interface (atsms_*) leave
// the shared library. Plain preprocessor, for C and C++ alike.
#ifndef ATSMS_EXPORT_H
#define ATSMS_EXPORT_H

#if defined(ATSMS_STATIC)
#define ATSMS_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(ATSMS_BUILDING)
#define ATSMS_API __declspec(dllexport)
#else
#define ATSMS_API __declspec(dllimport)
#endif
#else
#define ATSMS_API __attribute__((visibility("default")))
#endif

#endif
