// Two temporary files for an Output to write to, and what it wrote to them.
#ifndef ATSMS_TESTS_CLI_CAPTURED_OUTPUT_H
#define ATSMS_TESTS_CLI_CAPTURED_OUTPUT_H

#include <cstdio>
#include <string>

namespace atsms::cli {

struct Captured {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Captured() = default;
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    ~Captured() {
        std::fclose(out);
        std::fclose(err);
    }
    static std::string Read(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }
    std::string Out() { return Read(out); }
    std::string Err() { return Read(err); }
};

}  // namespace atsms::cli

#endif
