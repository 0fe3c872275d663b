// Two temporary files for an Output to write to, and what it wrote to them.
#ifndef ATSMS_TESTS_CLI_CAPTURED_OUTPUT_H
#define ATSMS_TESTS_CLI_CAPTURED_OUTPUT_H

#include <cstdio>
#include <string>

namespace atsms::cli {

// A temporary file that is removed when closed. Wine's tmpfile() picks a name, frees it and
// then creates it, so tests running side by side now and then get NULL from it: try again.
inline std::FILE* OpenTemporaryFile() {
    std::FILE* file = nullptr;
    for (int attempt = 0; file == nullptr && attempt < 20; ++attempt) {
        file = std::tmpfile();
    }
    return file;
}

struct Captured {
    std::FILE* out = OpenTemporaryFile();
    std::FILE* err = OpenTemporaryFile();
    Captured() = default;
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    ~Captured() {
        if (out != nullptr) {
            std::fclose(out);
        }
        if (err != nullptr) {
            std::fclose(err);
        }
    }
    static std::string Read(std::FILE* f) {
        if (f == nullptr) {
            return "(no temporary file)";
        }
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
