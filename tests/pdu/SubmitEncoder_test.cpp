#include "pdu/SubmitEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace atsms {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) {
        out += piece;
    }
    return out;
}

const std::string kEuro = "\xE2\x82\xAC";
const std::string kZhe = "\xD0\x96";
const std::string kGrinning = "\xF0\x9F\x98\x80";
const std::string kAllExtension = "\f^{}\\[~]|" + kEuro;

SubmitMessage Encode(const std::string& utf8, const SubmitOptions& options = {},
                     const char* number = "0123456789", bool international = false) {
    SubmitMessage message;
    EXPECT_EQ(EncodeSubmitMessage(number, international, utf8, options, message), kTextOK) << utf8;
    return message;
}

// Without options, a text that fits one message is what the encoder of the record writes.
TEST(SubmitEncoderTest, WithoutOptionsASinglePartIsTheRecordsPDU) {
    const struct {
        const char* name;
        const char* number;
        bool international;
        std::string text;
        bool statusReport;
    } cases[] = {
        {"international, hello", "4912345678", true, "hello", false},
        {"odd digit count, status report", "491234567", true, "hello", true},
        {"national, Test", "0123456789", false, "Test", false},
        {"empty text", "0123456789", false, "", false},
        {"160 characters", "0123456789", false, Repeat("0123456789", 16), false},
        {"number with blanks around", " 0123456789\t", false, "Test", false},
    };
    for (const auto& c : cases) {
        CSMSPDU record;
        record.m_strPhoneNumber = c.number;
        record.m_bInternational = c.international;
        record.m_strText = c.text;
        record.m_bStatusReportRequest = c.statusReport;
        const int length = record.EncodeSubmit();

        SubmitOptions options;
        options.statusReport = c.statusReport;
        const SubmitMessage message = Encode(c.text, options, c.number, c.international);
        ASSERT_EQ(message.parts.size(), 1u) << c.name;
        EXPECT_EQ(message.alphabet, kAlphabetGSM7) << c.name;
        EXPECT_EQ(message.parts[0].pdu, record.GetPDU()) << c.name;
        EXPECT_EQ(message.parts[0].tpduLength, length) << c.name;
    }
    // The worked example, spelt out.
    SubmitMessage message = Encode("hello", {}, "4912345678", true);
    EXPECT_EQ(message.parts[0].pdu, "0011000A9194214365870000FF05E8329BFD06");
    EXPECT_EQ(message.parts[0].tpduLength, 18);
}

TEST(SubmitEncoderTest, OptionsSetTheFirstOctetCodingAndValidity) {
    auto with = [](void (*change)(SubmitOptions&)) {
        SubmitOptions options;
        change(options);
        return options;
    };
    const struct {
        const char* name;
        std::string text;
        SubmitOptions options;
        const char* pdu;
    } cases[] = {
        {"flash", "hello", with([](SubmitOptions& o) { o.messageClass = 0; }),
         "0011000A8110325476980010FF05E8329BFD06"},
        {"class 3", "hello", with([](SubmitOptions& o) { o.messageClass = 3; }),
         "0011000A8110325476980013FF05E8329BFD06"},
        {"class out of range is none", "hello", with([](SubmitOptions& o) { o.messageClass = 4; }),
         "0011000A8110325476980000FF05E8329BFD06"},
        {"30 minutes", "hello", with([](SubmitOptions& o) { o.validityMinutes = 30; }),
         "0011000A811032547698000005"
         "05E8329BFD06"},
        {"2 days", "hello", with([](SubmitOptions& o) { o.validityMinutes = 2 * 24 * 60; }),
         "0011000A8110325476980000A8"
         "05E8329BFD06"},
        {"reject duplicates", "hello", with([](SubmitOptions& o) { o.rejectDuplicates = true; }),
         "0015000A8110325476980000FF05E8329BFD06"},
        {"reject duplicates, status report", "hello", with([](SubmitOptions& o) {
             o.rejectDuplicates = true;
             o.statusReport = true;
         }),
         "0035000A8110325476980000FF05E8329BFD06"},
        {"UCS2 asked for", "hi", with([](SubmitOptions& o) { o.encoding = kEncodingUCS2; }),
         "0011000A8110325476980008FF0400680069"},
        {"UCS2 flash", "hi", with([](SubmitOptions& o) {
             o.encoding = kEncodingUCS2;
             o.messageClass = 0;
         }),
         "0011000A8110325476980018FF0400680069"},
        {"UCS2 by need, surrogate pair", kGrinning, {}, "0011000A8110325476980008FF04D83DDE00"},
        {"extension table", "[" + kEuro, {}, "0011000A8110325476980000FF041BDEA60C"},
    };
    for (const auto& c : cases) {
        const SubmitMessage message = Encode(c.text, c.options);
        ASSERT_EQ(message.parts.size(), 1u) << c.name;
        EXPECT_EQ(message.parts[0].pdu, c.pdu) << c.name;
    }
}

TEST(SubmitEncoderTest, PartsCarryTheConcatenationHeader) {
    SubmitOptions options;
    options.reference = 0x12A;  // cut to 8 bits: 2A
    const SubmitMessage seven = Encode(Repeat("a", 161), options);
    ASSERT_EQ(seven.parts.size(), 2u);
    // First octet 51 (header indicator), 160 septets: 7 for the header, then 153 'a', the first
    // of them behind one fill bit (61 shifted up by one: C2).
    EXPECT_EQ(seven.parts[0].pdu.substr(0, 42), "0051000A8110325476980000FFA00500032A0201C2");
    EXPECT_EQ(seven.parts[0].tpduLength, 5 + 140 + 8);
    EXPECT_EQ(seven.parts[1].pdu.substr(0, 42), "0051000A8110325476980000FF0F0500032A0202C2");

    options.reference16 = true;
    options.reference = 0xABCD;
    const SubmitMessage wide = Encode(Repeat(kZhe, 71), options);
    ASSERT_EQ(wide.parts.size(), 2u);
    EXPECT_EQ(wide.alphabet, kAlphabetUCS2);
    EXPECT_EQ(wide.parts[0].pdu.substr(0, 46), "0051000A8110325476980008FF8B060804ABCD02010416");
    EXPECT_EQ(wide.parts[1].pdu, "0051000A8110325476980008FF11060804ABCD020204160416041604160416");
}

// Our own decoder reads every part back: header, alphabet and the joined text.
TEST(SubmitEncoderTest, TheDecoderJoinsThePartsBackToTheText) {
    const struct {
        const char* name;
        std::string text;
        bool reference16;
        std::size_t parts;
    } cases[] = {
        {"every extension character", kAllExtension, false, 1},
        {"160 septets", Repeat("b", 160), false, 1},
        {"161 septets", Repeat("b", 161), false, 2},
        {"escape at septet 153", Repeat("c", 152) + kEuro + Repeat("d", 10), false, 2},
        {"every default character",
         "@\xC2\xA3$\xC2\xA5\xC3\xA8\xC3\xA9\xC3\xB9\xC3\xAC\xC3\xB2"
         "\xC3\x87\n\xC3\x98\xC3\xB8\r\xC3\x85\xC3\xA5\xCE\x94_\xCE\xA6"
         "\xCE\x93\xCE\x9B\xCE\xA9\xCE\xA0\xCE\xA8\xCE\xA3\xCE\x98\xCE"
         "\x9E\xC3\x86\xC3\xA6\xC3\x9F\xC3\x89 !\"#\xC2\xA4%&'()*+,-./"
         "09:;<=>?\xC2\xA1"
         "AZ\xC3\x84\xC3\x96\xC3\x91\xC3\x9C\xC2\xA7"
         "\xC2\xBF"
         "az\xC3\xA4\xC3\xB6\xC3\xB1\xC3\xBC\xC3\xA0",
         false, 1},
        {"70 units", Repeat(kZhe, 70), false, 1},
        {"71 units", Repeat(kZhe, 71), false, 2},
        {"surrogate pair at unit 67", Repeat(kZhe, 66) + kGrinning + Repeat("x", 5), false, 2},
        {"three parts with emoji",
         Repeat("Gr\xC3\xBC\xC3\x9F"
                "e " +
                    kGrinning + " ",
                20),
         false, 3},
        {"16-bit reference", Repeat("e", 400), true, 3},
        {"empty", "", false, 1},
    };
    for (const auto& c : cases) {
        SubmitOptions options;
        options.reference16 = c.reference16;
        options.reference = 200;
        const SubmitMessage message = Encode(c.text, options);
        ASSERT_EQ(message.parts.size(), c.parts) << c.name;
        std::string joined;
        for (std::size_t k = 0; k < message.parts.size(); ++k) {
            const SubmitPart& part = message.parts[k];
            EXPECT_EQ(part.tpduLength, static_cast<int>(part.pdu.size() / 2 - 1)) << c.name;
            CSMSPDU pdu;
            pdu.m_strPDU = part.pdu;
            pdu.Decode();
            EXPECT_EQ(pdu.m_nMessageType, 1) << c.name;
            EXPECT_EQ(pdu.m_nAlphabet, message.alphabet) << c.name;
            EXPECT_LE(pdu.GetUserDataOctets(), 140) << c.name;
            if (c.parts > 1) {
                EXPECT_EQ(pdu.m_nConcatReference, 200) << c.name;
                EXPECT_EQ(pdu.m_nConcatPart, static_cast<int>(k + 1)) << c.name;
                EXPECT_EQ(pdu.m_nConcatTotal, static_cast<int>(c.parts)) << c.name;
            } else {
                EXPECT_EQ(pdu.m_nConcatPart, -1) << c.name;
            }
            joined += pdu.GetTextUTF8();
        }
        EXPECT_EQ(joined, c.text) << c.name;
    }
}

TEST(SubmitEncoderTest, RefusesWithoutParts) {
    const struct {
        const char* name;
        std::string text;
        int encoding;
        int result;
    } cases[] = {
        {"invalid UTF-8", "abc\xC3", kEncodingAuto, kTextInvalidUTF8},
        {"surrogate in UTF-8", "\xED\xB0\x80", kEncodingUCS2, kTextInvalidUTF8},
        {"7-bit asked for", "a" + kZhe, kEncodingGSM7, kTextNotGSM7},
        {"256 parts", Repeat("a", 255 * 153 + 1), kEncodingAuto, kTextTooManyParts},
    };
    for (const auto& c : cases) {
        SubmitOptions options;
        options.encoding = c.encoding;
        SubmitMessage message;
        message.parts.resize(2);
        EXPECT_EQ(EncodeSubmitMessage("123", false, c.text, options, message), c.result) << c.name;
        EXPECT_TRUE(message.parts.empty()) << c.name;
    }
    SubmitMessage longest;
    EXPECT_EQ(EncodeSubmitMessage("123", false, Repeat("a", 255 * 153), {}, longest), kTextOK);
    EXPECT_EQ(longest.parts.size(), 255u);
}

#ifndef _WIN32
// python-gammu (Debian's python3-gammu), a decoder written apart from this one, reads every
// part and joins them; the script prints the joined texts in hexadecimal.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

TEST(SubmitEncoderTest, PythonGammuJoinsThePartsBackToTheText) {
    const char* const python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) {
        GTEST_SKIP() << "no " << python << ": install python3-gammu to run this check";
    }
    auto with = [](void (*change)(SubmitOptions&)) {
        SubmitOptions options;
        options.reference = 77;
        change(options);
        return options;
    };
    const struct {
        const char* name;
        std::string text;
        SubmitOptions options;
    } cases[] = {
        {"hello", "hello", with([](SubmitOptions&) {})},
        {"every extension character", kAllExtension, with([](SubmitOptions&) {})},
        {"160 septets", Repeat("x", 160), with([](SubmitOptions&) {})},
        {"161 septets", Repeat("x", 161), with([](SubmitOptions&) {})},
        {"escape at septet 153", Repeat("y", 152) + kEuro + Repeat("z", 10),
         with([](SubmitOptions&) {})},
        {"70 units", Repeat(kZhe, 70), with([](SubmitOptions&) {})},
        {"71 units", Repeat(kZhe, 71), with([](SubmitOptions&) {})},
        {"surrogate pair at unit 67", Repeat(kZhe, 66) + kGrinning + Repeat("!", 5),
         with([](SubmitOptions&) {})},
        {"three parts with emoji", Repeat("Hall\xC3\xB6 " + kGrinning + " ", 22),
         with([](SubmitOptions&) {})},
        {"16-bit reference", Repeat("long text ", 40),
         with([](SubmitOptions& o) { o.reference16 = true; })},
        {"flash, validity, status report", "Alarm!", with([](SubmitOptions& o) {
             o.messageClass = 0;
             o.validityMinutes = 90;
             o.statusReport = true;
             o.rejectDuplicates = true;
         })},
        {"UCS2 asked for", "abc", with([](SubmitOptions& o) { o.encoding = kEncodingUCS2; })},
    };
    const std::string input =
        ::testing::TempDir() + "atsms_gammu_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream file(input);
        for (const auto& c : cases) {
            for (const SubmitPart& part : Encode(c.text, c.options, "4912345678", true).parts) {
                file << part.pdu << '\n';
            }
            file << '\n';
        }
    }
    const std::string command = std::string(python) + " " + ATSMS_GAMMU_JOIN_SCRIPT + " < " + input;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    std::remove(input.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "python-gammu is not installed for " << python
                     << " (Debian package python3-gammu)";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::size_t begin = 0;
    for (const auto& c : cases) {
        const std::size_t end = output.find('\n', begin);
        ASSERT_NE(end, std::string::npos) << c.name << ": no answer in\n" << output;
        EXPECT_EQ(output.substr(begin, end - begin), Hex(c.text)) << c.name;
        begin = end + 1;
    }
}
#endif

}  // namespace
}  // namespace atsms
