#include "cli/Output.h"

#include <atsms/GSMModem.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "CapturedOutput.h"

namespace atsms::cli {
namespace {

const JsonFields kReport = {
    {"type", std::string("status-report")},
    {"text", std::string("")},
    {"status", std::int64_t{0}},
    {"status_text", nullptr},
    {"reference", std::int64_t{-1}},
    {"note", std::string("two\r\nlines")},
};

TEST(Output, PlainRecordsLeaveOutEmptyValuesAndAreSeparatedByABlankLine) {
    Captured c;
    ASSERT_TRUE(c.out && c.err);
    Output output(false, c.out, c.err);
    output.Record(kReport);
    output.Record({{"type", std::string("deliver")}});
    EXPECT_EQ(c.Out(), "type: status-report\nstatus: 0\nnote: two\nlines\n\ntype: deliver\n");
    EXPECT_EQ(c.Err(), "");
}

TEST(Output, PlainRecordsShowNestedValuesOnTheirFieldsLine) {
    Captured c;
    Output output(false, c.out, c.err);
    const JsonFields concat = {
        {"reference", std::int64_t{42}}, {"part", std::int64_t{1}}, {"class", nullptr}};
    output.Record({{"concat", concat},
                   {"parts", JsonList{concat, concat}},
                   {"empty", JsonList{}},
                   {"none", JsonFields{}}});
    EXPECT_EQ(c.Out(),
              "concat: reference 42, part 1\n"
              "parts: reference 42, part 1; reference 42, part 1\n");
}

TEST(Output, JsonRecordsAreOneObjectPerLineWithEveryField) {
    Captured c;
    Output output(true, c.out, c.err);
    output.Record(kReport);
    output.Value("reference", std::int64_t{7});
    EXPECT_EQ(c.Out(),
              "{\"type\":\"status-report\",\"text\":\"\",\"status\":0,\"status_text\":null,"
              "\"reference\":-1,\"note\":\"two\\r\\nlines\"}\n{\"reference\":7}\n");
}

TEST(Output, LibraryErrorsUseTheLibrarysTextOnStderrAndAsJson) {
    const std::string text = CGSMModem::GetErrorMessage(ERR_COMPORT_TIMEOUT);
    {
        Captured c;
        Output output(false, c.out, c.err);
        EXPECT_EQ(output.LibraryError(ERR_COMPORT_TIMEOUT, "wait longer"), 1);
        EXPECT_EQ(c.Err(), "error 13: " + text + "\natsms: wait longer\n");
        EXPECT_EQ(c.Out(), "");
    }
    {
        Captured c;
        Output output(true, c.out, c.err);
        EXPECT_EQ(output.LibraryError(ERR_COMPORT_TIMEOUT), 1);
        EXPECT_EQ(c.Err(), "error 13: " + text + "\n");
        EXPECT_EQ(c.Out(), "{\"error\":13,\"message\":\"" + text + "\"}\n");
    }
}

TEST(Output, AnErrorsHintGoesWithTheJsonObjectAndNoLineEndIsShownAsLetters) {
    Captured c;
    Output output(true, c.out, c.err);
    output.LibraryError(ERR_MODEM_ANSWER_ERROR, "the modem answered: ERROR");
    EXPECT_EQ(c.Err(), "error 5: GSM modem answer: ERROR\natsms: the modem answered: ERROR\n");
    EXPECT_EQ(c.Out(),
              "{\"error\":5,\"message\":\"GSM modem answer: ERROR\",\"hint\":\"the modem answered: "
              "ERROR\"}\n");
}

TEST(Output, ToolErrorsUsageErrorsWarningsAndNotes) {
    Captured c;
    Output output(true, c.out, c.err);
    EXPECT_EQ(output.ToolError("no such code"), 1);
    EXPECT_EQ(output.UsageError("send needs NUMBER TEXT"), 2);
    output.Warning("careful");
    output.Note("not shown with --json");
    EXPECT_EQ(c.Out(), "{\"error\":null,\"message\":\"no such code\"}\n");
    EXPECT_EQ(c.Err(),
              "atsms: no such code\natsms: send needs NUMBER TEXT\n"
              "Try 'atsms --help' or 'atsms COMMAND --help'.\nwarning: careful\n");
}

// A result that could not be written is no success: every kind of output counts, and the
// exit status says so once the command is done.
TEST(Output, OutputThatCannotBeWrittenEndsWithStatusOne) {
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev/full";
#else
    const struct {
        const char* name;
        void (*write)(Output&);
        int status;
        int exit;
    } cases[] = {
        {"record", [](Output& o) { o.Record(kReport); }, 0, 1},
        {"value", [](Output& o) { o.Value("reference", std::int64_t{17}); }, 0, 1},
        {"help", [](Output& o) { o.Text("Usage: atsms\n"); }, 0, 1},
        {"library error keeps 1", [](Output& o) { o.LibraryError(5); }, 1, 1},
        {"usage error keeps 2", [](Output& o) { o.Value("x", std::int64_t{1}); }, 2, 2},
        {"nothing written", [](Output&) {}, 0, 0},
    };
    for (const bool json : {false, true}) {
        for (const auto& c : cases) {
            std::FILE* full = std::fopen("/dev/full", "w");
            ASSERT_NE(full, nullptr);
            Captured captured;
            Output output(json, full, captured.err);
            c.write(output);
            EXPECT_EQ(output.Finish(c.status), c.exit) << c.name << (json ? " json" : "");
            const std::string err = captured.Err();
            if (c.exit != c.status || c.status == 2) {
                EXPECT_NE(err.find("atsms: cannot write the output: No space left on device"),
                          std::string::npos)
                    << c.name << ": " << err;
            }
            std::fclose(full);
        }
    }
#endif
}

}  // namespace
}  // namespace atsms::cli
